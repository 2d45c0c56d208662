/*
 * Opens the library at run time and forwards the wrappers of namespace dll to the functions found
 * in it. The list VARNETRIX_EXPORTS is expanded here into an index, a symbol name, a function type
 * and a wrapper for each export, so these four stay in step. A wrapper asks resolve for its
 * address; resolve opens the library and looks up the symbol under the lock, then keeps the
 * address in the one shared Binding, where later calls read it without locking. If there is no
 * address, the wrapper returns the list's fallback value. setLibraryFile clears this state, and
 * the next call starts the search again.
 */
#include "core/libraryBinding.h"

#include "library/Varnetrix.h"
#include "platform/dialogs/dialogs.h"

#include <dlfcn.h>
#include <unistd.h>
#include <iconv.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

namespace dll {

namespace {

// The enumerators count from 0 in the order of the list. kExports stands last and therefore equals
// the number of exports; it sizes the name table and the arrays in Binding.
enum ExportIndex {
#define VARNETRIX_INDEX(result, name, params, args, unbound) i##name,
    VARNETRIX_EXPORTS(VARNETRIX_INDEX)
#undef VARNETRIX_INDEX
        kExports
};

// The same list gives the same order, so an ExportIndex picks its own name. These strings go to
// dlsym as they are, so the library has to export its functions under plain C names, without C++
// mangling.
constexpr const char *kExportNames[kExports] = {
#define VARNETRIX_NAME(result, name, params, args, unbound) #name,
    VARNETRIX_EXPORTS(VARNETRIX_NAME)
#undef VARNETRIX_NAME
};

// Function types of the wrappers; the library's header must agree with them.
#define VARNETRIX_TYPE(result, name, params, args, unbound) using name##Fn = result(*) params;
// For StopPotok this makes StopPotokFn, a pointer to a function that takes nothing and returns
// int32_t. The type comes from the list alone; the checks that follow tie it to the library's own
// declaration.
VARNETRIX_EXPORTS(VARNETRIX_TYPE)
#undef VARNETRIX_TYPE

#define VARNETRIX_SAME_SIGNATURE(name)                                                                              \
    static_assert(std::is_same_v<decltype(&::name), name##Fn>, "the binding of " #name " differs from the library")
VARNETRIX_SAME_SIGNATURE(StartPotok);
// The leading :: picks the library's global declaration and not the wrapper of the same name in
// dll. decltype does not evaluate its operand, so naming the function here does not make the
// program link to the library. These lines are written by hand: an export added to the list needs
// one too, or a different parameter list in the library's header would pass through the cast in
// the wrapper unnoticed.
VARNETRIX_SAME_SIGNATURE(StopPotok);
VARNETRIX_SAME_SIGNATURE(CopySignalData);
VARNETRIX_SAME_SIGNATURE(FilledRowsPotok);
VARNETRIX_SAME_SIGNATURE(ReadDataToFile);
VARNETRIX_SAME_SIGNATURE(StopRDTF);
VARNETRIX_SAME_SIGNATURE(EndRDTF);
VARNETRIX_SAME_SIGNATURE(CopySignalDataDllRDTF);
VARNETRIX_SAME_SIGNATURE(CopyLatestRDTF);
VARNETRIX_SAME_SIGNATURE(FilledRowsRDTF);
// The one export that returns double. The check covers the return type as well as the parameters,
// which matters here because a double and an int32_t come back in different registers on common
// platforms.
VARNETRIX_SAME_SIGNATURE(InformationFileData);
VARNETRIX_SAME_SIGNATURE(LostFramesRDTF);
VARNETRIX_SAME_SIGNATURE(FileGoneRDTF);
VARNETRIX_SAME_SIGNATURE(SaveFileRDTF);
VARNETRIX_SAME_SIGNATURE(WriteFailureRDTF);
VARNETRIX_SAME_SIGNATURE(SaveProgressRDTF);
VARNETRIX_SAME_SIGNATURE(ReadSolidBlock);
VARNETRIX_SAME_SIGNATURE(ReadDataChannels);
VARNETRIX_SAME_SIGNATURE(MainInfoE140);
VARNETRIX_SAME_SIGNATURE(DigitalLinesEnableTtlOut);
VARNETRIX_SAME_SIGNATURE(DigitalLinesTtlIn);
VARNETRIX_SAME_SIGNATURE(DigitalLinesTtlOut);
VARNETRIX_SAME_SIGNATURE(VarnetrixVersionDLL);
VARNETRIX_SAME_SIGNATURE(FFT);
VARNETRIX_SAME_SIGNATURE(FillBpfWindow);
VARNETRIX_SAME_SIGNATURE(AccountSpectr);
VARNETRIX_SAME_SIGNATURE(IntegralSpectr);
VARNETRIX_SAME_SIGNATURE(CopyData);
VARNETRIX_SAME_SIGNATURE(AccountSpectrFull);
// Takes the parameters of AccountSpectrFull followed by codes and codeCount. A change to the
// shared part has to be made in both list entries.
VARNETRIX_SAME_SIGNATURE(AccountSpectrFullCodes);
VARNETRIX_SAME_SIGNATURE(AccountZeroCodes);
VARNETRIX_SAME_SIGNATURE(AccountSpectrRange);
VARNETRIX_SAME_SIGNATURE(AccountSpectrLines);
VARNETRIX_SAME_SIGNATURE(AccountDataBuildSpectr);
VARNETRIX_SAME_SIGNATURE(AccountVolumeField);
// Differs from AccountVolumeField in the middle of the list: codes, codesFirst and codeCount stand
// where the other takes samples, so the arguments after them are shifted by two places.
VARNETRIX_SAME_SIGNATURE(AccountVolumeFieldRows);
VARNETRIX_SAME_SIGNATURE(AccountFilter);
VARNETRIX_SAME_SIGNATURE(FilterSensorBienie);
VARNETRIX_SAME_SIGNATURE(AccountProbe);
VARNETRIX_SAME_SIGNATURE(AccountFirstHarmonic);
VARNETRIX_SAME_SIGNATURE(CopyFirstHarmonicRows);
VARNETRIX_SAME_SIGNATURE(AccountFirstHarmonicRows);
VARNETRIX_SAME_SIGNATURE(Otmetchick);
VARNETRIX_SAME_SIGNATURE(CutSignal);
VARNETRIX_SAME_SIGNATURE(ShiftSignal);
VARNETRIX_SAME_SIGNATURE(FormaRotorAccount);
VARNETRIX_SAME_SIGNATURE(AccountSignalMax);
VARNETRIX_SAME_SIGNATURE(AccountWindowValues);
VARNETRIX_SAME_SIGNATURE(AccountDataBuildSignal);
// Takes arrays for the index, the base line and the vertical scale where AccountDataBuildSignal
// takes single values, with count giving their number.
VARNETRIX_SAME_SIGNATURE(AccountDataBuildSignals);
VARNETRIX_SAME_SIGNATURE(ControlClearance);
#undef VARNETRIX_SAME_SIGNATURE

// All the state of the binding. The mutex guards the members; the addresses are atomic as well, so
// resolve can read one without taking it. The tried flags stop repeated searches and the reported
// flags stop repeated message boxes.
struct Binding {
    std::mutex lock;
    std::string file = "libVarnetrix.so";
    // Null both before the first attempt and after a failed one; libraryTried tells the two apart.
    void *library = nullptr;
    bool libraryTried = false;
    bool libraryReported = false;
    std::string libraryError;
    // Indexed by ExportIndex, and null at the start. A null entry sends the wrapper into the
    // locked part of resolve.
    std::array<std::atomic<void *>, kExports> function{};
    std::array<bool, kExports> tried{};
    std::array<bool, kExports> reported{};
};

// The static local is built at the first call, and the language makes that construction happen
// once even with several threads. A wrapper called while other static objects are being
// initialized therefore still finds a complete Binding.
Binding &binding()
{
    static Binding b;
    return b;
}

// The export's address, or nullptr after reporting (once) why it cannot be had.
void *resolve(ExportIndex index)
{
    Binding &b = binding();
    // The path of calls after a successful lookup: one atomic read and no lock. The acquire order
    // pairs with the release store below, so a thread that sees the address also sees what was
    // written before it.
    if (void *f = b.function[index].load(std::memory_order_acquire))
        return f;
    // Filled under the lock and shown after it is released; empty means there is nothing to
    // report.
    QString message;
    void *f = nullptr;
    {
        std::lock_guard guard(b.lock);
        if (!b.libraryTried) {
            // Set before the attempt, whatever its outcome. A missing library is then not searched
            // for on disk at each call; setLibraryFile clears the flag.
            b.libraryTried = true;
            // Discards an error left by earlier dl calls, so the text read after a failure belongs
            // to the attempts made here.
            dlerror();
            // RTLD_NOW resolves the library's own undefined symbols at once, so a missing
            // dependency shows up here as an open failure and not in the middle of a later call.
            // RTLD_LOCAL keeps its symbols out of the global scope; they are reached through this
            // handle.
            b.library = dlopen(b.file.c_str(), RTLD_NOW | RTLD_LOCAL);
            // Only a bare file name gets the second attempt. A name with a slash is a path that
            // dlopen took as it stands, and putting the program's folder before it would name
            // another file.
            if (!b.library && b.file.find('/') == std::string::npos) {
                // The run path is that of dlopen's caller, which an interposed dlopen (as the
                // sanitizers' is) hides; so look beside the program explicitly.
                char exe[4096];
                // readlink does not end the text with a zero, so the string below is built from
                // the returned length. A result of 0 or less skips the attempt and leaves the
                // first failure to be reported.
                const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
                if (n > 0) {
                    std::string path(exe, static_cast<std::size_t>(n));
                    // Cutting after the last slash keeps the slash itself: /opt/app/program
                    // becomes /opt/app/ and then /opt/app/libVarnetrix.so.
                    path = path.substr(0, path.rfind('/') + 1) + b.file;
                    b.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
                }
            }
            if (!b.library) {
                // Describes the latest failure, so after two attempts it is the one beside the
                // program. dlerror can return null, and a std::string must not be built from a
                // null pointer.
                const char *why = dlerror();
                b.libraryError = why ? why : "";
            }
        }
        if (!b.library) {
            // This branch is reached at each call while the library is missing, but the message is
            // made at the first one. f stays null either way.
            if (!b.libraryReported) {
                b.libraryReported = true;
                message = missingLibraryText(QString::fromStdString(b.file), QString::fromLocal8Bit(b.libraryError));
            }
        } else if (!b.tried[index]) {
            // Set whether or not the symbol turns up, so a missing export costs one dlsym until
            // setLibraryFile clears the flag.
            b.tried[index] = true;
            f = dlsym(b.library, kExportNames[index]);
            if (f) {
                // The release order publishes the address to the lock-free read at the top of the
                // function.
                b.function[index].store(f, std::memory_order_release);
            } else if (!b.reported[index]) {
                b.reported[index] = true;
                message = missingExportText(QString::fromStdString(b.file), QString::fromLatin1(kExportNames[index]));
            }
        }
    }
    // Shown outside the lock: the box runs an event loop that may call other exports.
    if (!message.isEmpty())
        dialogs::MsgBox(message, dialogs::vbCritical);
    // Null after a failure, with or without a message, and the wrapper then returns its fallback
    // value.
    return f;
}

} // namespace

// For StopPotok this becomes a function that casts the result of resolve(iStopPotok) to
// StopPotokFn and calls it, or returns kNotBound. params and args carry their own parentheses,
// which is why f args is a complete call. dlsym returns a plain void pointer, and POSIX allows its
// conversion to a function pointer; the cast itself checks nothing, so the call is only as correct
// as the signature checks above.
#define VARNETRIX_DEFINE_WRAPPER(result, name, params, args, unbound)                                               \
    result name params                                                                                              \
    {                                                                                                               \
        if (auto f = reinterpret_cast<name##Fn>(resolve(i##name)))                                                  \
            return f args;                                                                                          \
        return unbound;                                                                                             \
    }
VARNETRIX_EXPORTS(VARNETRIX_DEFINE_WRAPPER)
#undef VARNETRIX_DEFINE_WRAPPER

int exportCount()
{
    return kExports;
}

// Returns a copy made under the lock, because setLibraryFile may replace the string from another
// thread.
QString libraryFile()
{
    std::lock_guard guard(binding().lock);
    return QString::fromStdString(binding().file);
}

// The reset is made under the same lock as the search in resolve, so a library is not opened
// halfway through it. The new file is not opened or checked here: a wrong name shows up at the
// next export called.
void setLibraryFile(const QString &file)
{
    Binding &b = binding();
    std::lock_guard guard(b.lock);
    // A library opened before stays loaded: its threads may still run.
    b.file = file.toStdString();
    // The handle is dropped without dlclose. A caller that took an address just before the reset
    // can therefore still finish its call in the earlier library.
    b.library = nullptr;
    b.libraryTried = false;
    b.libraryReported = false;
    b.libraryError.clear();
    for (int i = 0; i < kExports; ++i) {
        // Without this the wrappers would go on calling the earlier library through the kept
        // addresses. The two flags are cleared with it, so the new file is searched for every
        // export again and its own missing ones are reported.
        b.function[i].store(nullptr);
        b.tried[i] = false;
        b.reported[i] = false;
    }
}

QString missingLibraryText(const QString &file, const QString &reason)
{
    QString text = QStringLiteral("Не найдена библиотека %1.").arg(file);
    // The system's reason goes on a second line; without one the text stays a single line with no
    // empty line after it.
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

QString missingExportText(const QString &file, const QString &exportName)
{
    // Both names are put in by one call, which replaces the markers in a single pass. With two
    // chained calls, a %2 inside the file name would be taken for the second marker.
    return QStringLiteral("В библиотеке %1 нет функции %2.").arg(file, exportName);
}

QString fromAnsi(const char *text, std::size_t size)
{
    if (!text)
        return {};
    // The length stops at the first zero or at size, so a buffer filled to its end without a
    // closing zero is not read past it.
    const std::size_t n = strnlen(text, size);
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    // Without a converter the bytes are read as Latin-1: ASCII text stays right, while Cyrillic
    // letters come out as other characters.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(text, static_cast<qsizetype>(n));
    // A Windows-1251 byte takes at most three bytes in UTF-8 (a Cyrillic letter two, the euro sign
    // three). The output cannot run out of room, so the loop below may take a failure for a bad
    // byte.
    std::string out(n * 3, '\0');
    // iconv asks for a non-const pointer to the input although it does not write there, hence the
    // const_cast.
    char *in = const_cast<char *>(text);
    std::size_t inLeft = n;
    char *o = out.data();
    std::size_t outLeft = out.size();
    // iconv moves both pointers and both counters as far as it got, so the next round goes on
    // after the skipped byte. Of five bytes with a bad third one, two are converted, one is
    // skipped and the last two are converted in the second round. Empty input does not enter the
    // loop.
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) {
        // A byte Windows-1251 leaves undefined: skip it.
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    // outLeft is the room not used. Four Cyrillic letters get 12 bytes, use 8 and leave 4, so the
    // text is cut to 8 and carries no trailing zeros.
    out.resize(out.size() - outLeft);
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace dll
