#include "library/deviceModule.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace vnx {

namespace {

struct Vendor {
    lusbapi::GetDllVersionFn getDllVersion = nullptr;
    lusbapi::CreateLInstanceFn createLInstance = nullptr;
};

// Bound at the first export that needs the module, then kept for the life of the process.
const Vendor *vendor()
{
    static Vendor v;
    static bool ok = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void *lib = dlopen(lusbapi::kLibraryFile, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            // The run path is that of the caller of dlopen, which an interposed dlopen (as the
            // sanitizers' is) hides; so look beside this library explicitly.
            Dl_info self{};
            if (dladdr(reinterpret_cast<void *>(&openModule), &self) && self.dli_fname) {
                std::string path(self.dli_fname);
                const std::size_t slash = path.rfind('/');
                if (slash != std::string::npos) {
                    path = path.substr(0, slash + 1) + lusbapi::kLibraryFile;
                    lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
                }
            }
        }
        if (!lib)
            return;
        v.getDllVersion = reinterpret_cast<lusbapi::GetDllVersionFn>(dlsym(lib, "GetDllVersion"));
        v.createLInstance = reinterpret_cast<lusbapi::CreateLInstanceFn>(dlsym(lib, "CreateLInstance"));
        ok = v.getDllVersion && v.createLInstance;
    });
    return ok ? &v : nullptr;
}

} // namespace

int32_t openModule(ModuleSession &s, OpenMode mode)
{
    const Vendor *lib = vendor();
    // The interface library's version (only information for the information set).
    if (!lib)
        return mode == OpenMode::Info ? kCreate : kVersion;
    s.version = lib->getDllVersion();
    if (mode != OpenMode::Info && s.version != lusbapi::kInterfaceVersion)
        return kVersion;
    // The module's interface.
    s.module = lib->createLInstance("e140");
    if (!s.module)
        return kCreate;
    // The first virtual slot that answers.
    for (int slot = 0; slot < lusbapi::kVirtualSlots; ++slot) {
        if (s.module->OpenLDevice(static_cast<uint16_t>(slot))) {
            s.slot = slot;
            break;
        }
    }
    if (s.slot < 0)
        return kNoSlot;
    if (mode == OpenMode::Lines)
        return kOk;
    // The device handle.
    s.handle = s.module->GetModuleHandle();
    if (s.handle == lusbapi::INVALID_HANDLE_VALUE)
        return kHandle;
    // The module's name.
    char name[lusbapi::kModuleNameSize] = {};
    if (!s.module->GetModuleName(name))
        return kName;
    std::memcpy(s.name, name, sizeof name);
    s.name[lusbapi::kModuleNameSize] = '\0';
    if (mode == OpenMode::Full && std::strcmp(s.name, "E140") != 0)
        return kNotE140;
    // The USB speed.
    if (!s.module->GetUsbSpeed(&s.usbSpeed))
        return kUsbSpeed;
    // The module's description.
    if (!s.module->GET_MODULE_DESCRIPTION(&s.description))
        return kDescription;
    return kOk;
}

int32_t releaseModule(ModuleSession &s, int32_t result)
{
    if (s.module) {
        if (!s.module->ReleaseLInstance())
            result = kRelease;
        s.module = nullptr;
        s.handle = lusbapi::INVALID_HANDLE_VALUE;
    }
    return result;
}

void copySerial(const ModuleSession &s, char *serial)
{
    static_assert(sizeof s.description.module.serial == 16);
    if (serial)
        std::memcpy(serial, s.description.module.serial, 16);
}

bool faultInjected(const char *step)
{
    return faultInjectedAt(step, 0);
}

bool faultInjectedAt(const char *step, int64_t call)
{
    const char *env = std::getenv("VARNETRIX_FAULTS");
    if (!env || !step)
        return false;
    std::string_view list(env);
    const std::string_view name(step);
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (list[i] == ',' || list[i] == ' ' || list[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < list.size() && list[j] != ',' && list[j] != ' ' && list[j] != '\t')
            ++j;
        std::string_view word = list.substr(i, j - i);
        const std::size_t hash = word.find('#');
        // "STEP" names every call, "STEP#n" only the n-th; a step asked about without a call
        // number is named either way.
        int64_t nth = 0;
        if (hash != std::string_view::npos) {
            nth = -1;
            const std::string_view digits = word.substr(hash + 1);
            if (!digits.empty() && digits.size() <= 9 &&
                digits.find_first_not_of("0123456789") == std::string_view::npos)
                nth = std::stoll(std::string(digits));
        }
        if (word.substr(0, hash) == name && (call == 0 || nth == 0 || nth == call))
            return true;
        i = j;
    }
    return false;
}

} // namespace vnx
