// libLusbapi.so: the module-access library. Its one device is the simulated E14-140 module.
#include "platform/lusbapi/Lusbapi.h"
#include "platform/lusbapi/SimulatedE140.h"

#include <strings.h>

#include <new>

#define LUSBAPI_EXPORT extern "C" __attribute__((visibility("default")))

LUSBAPI_EXPORT uint32_t GetDllVersion()
{
    const e140sim::Settings settings = e140sim::loadSettings();
    // An armed fault makes the answer 3.0, one minor step below the 3.1 of kInterfaceVersion.
    if (settings.faults.armed[static_cast<int>(e140sim::Step::GetDllVersion)])
        return 0x00030000u;
    return lusbapi::kInterfaceVersion;
}

LUSBAPI_EXPORT lusbapi::ModuleInterface *CreateLInstance(const char *deviceName)
{
    if (!deviceName || strcasecmp(deviceName, "e140") != 0)
        return nullptr;
    e140sim::Settings settings = e140sim::loadSettings();
    if (settings.faults.armed[static_cast<int>(e140sim::Step::CreateLInstance)])
        return nullptr;
    // With nothrow a failed allocation gives the same null as a foreign device name or an armed
    // fault, so no exception leaves this C function.
    return new (std::nothrow) e140sim::SimulatedE140(std::move(settings));
}
