/*
 * Builds the simulated module's Settings from a text of "key = value" lines and the environment.
 * loadSettings finds the file, reads it whole, hands it to parseSettings and then applies the
 * faults named in VARNETRIX_FAULTS to the same object. parseSettings starts from the default
 * Settings and changes a field only when its value passes the type and range checks; a refused
 * line becomes a message and the earlier value stays. This rests on the small parsers, which
 * return false and leave their output untouched on refusal. Nothing is cached, so a later load
 * reads the file again.
 */
#include "platform/lusbapi/SimSettings.h"
#include "platform/lusbapi/AnsiText.h"

#include <dlfcn.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace e140sim {

namespace {

// Indexed by the number of a Step, so the order must follow the enum: stepName and parseFaults
// both cast between the two. Too few names would leave null pointers at the end, which the
// comparison in parseFaults can't take.
constexpr const char *kStepNames[kStepCount] = {
    "GetDllVersion", "CreateLInstance", "OpenLDevice",   "ReleaseLInstance",    "GetModuleHandle",
    "GetModuleName", "GetUsbSpeed",     "GET_MODULE_DESCRIPTION", "GET_ADC_PARS", "SET_ADC_PARS",
    "START_ADC",     "STOP_ADC",        "ReadData",       "GetOverlappedResult", "CancelIo",
    "ENABLE_TTL_OUT", "TTL_IN",         "TTL_OUT",
};

// Limit for the whole settings file, 65536 bytes; a larger file is not read in part but dropped,
// as a cut could fall inside a line.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// Strips the carriage return too, so files with CRLF line ends parse the same as those with LF.
// The result is a view into the caller's text.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Changes ASCII letters only and ignores the locale; the bytes of UTF-8 letters pass through as
// they are.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Splits at blanks, tabs and commas, and a run of them counts as one separator: "1, 2,,3" gives
// three words and no empty one. The words are views into `s`, whose text must outlive them.
std::vector<std::string_view> words(std::string_view s)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ','))
            ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != ',')
            ++j;
        // False only when separators ran to the end of the text, which would otherwise add an
        // empty last word.
        if (j > i)
            out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Accepts the text only if strtod uses up all of it, so "5V" is refused. Infinities, NaN and
// values that set a range error fail as well, which lets callers compare the result with plain
// bounds.
bool toDouble(std::string_view s, double &out)
{
    // strtod needs a terminating zero, which a view into the middle of a line doesn't have; hence
    // the copy.
    std::string text(trim(s));
    if (text.empty() || text.size() > 64)
        return false;
    char *end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Parses a whole number within lo..hi, both included. Base 0 lets the prefix choose the notation:
// "0x10" is 16, "010" is octal 8, and "08" is refused because parsing stops at the 8.
bool toInteger(std::string_view s, long long lo, long long hi, long long &out)
{
    std::string text(trim(s));
    if (text.empty() || text.size() > 32)
        return false;
    char *end = nullptr;
    // strtoll reports overflow only through errno and never clears it, so an old value would make
    // a good number fail.
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || end != text.c_str() + text.size() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool toBool(std::string_view s, bool &out)
{
    long long v = 0;
    if (!toInteger(s, 0, 1, v))
        return false;
    out = v == 1;
    return true;
}

bool inRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

// Reads the wiring of one input: a kind, then up to two numbers whose meaning depends on the kind.
// "code 100" needs exactly its one number; "counter" alone starts at 0 with step 1; the other
// kinds take an angle in degrees and a gain, so "tacho 90 0.5" sets 90 and 0.5.
bool parseInput(std::string_view value, Input &input)
{
    std::vector<std::string_view> w = words(value);
    if (w.empty() || w.size() > 3)
        return false;
    static const std::map<std::string, SignalKind> kinds = {
        {"zero", SignalKind::Zero},         {"noise", SignalKind::Noise},       {"tacho", SignalKind::Tacho},
        {"coil", SignalKind::Coil},         {"runout", SignalKind::Runout},     {"vibration", SignalKind::Vibration},
        {"voltage", SignalKind::Voltage},   {"pressure", SignalKind::Pressure}, {"temperature", SignalKind::Temperature},
        {"code", SignalKind::Code},         {"counter", SignalKind::Counter},
    };
    auto it = kinds.find(lower(w[0]));
    if (it == kinds.end())
        return false;
    Input in;
    in.kind = it->second;
    if (in.kind == SignalKind::Code) {
        long long code = 0;
        if (w.size() != 2 || !toInteger(w[1], -32768, 32767, code))
            return false;
        in.code = static_cast<int>(code);
    } else if (in.kind == SignalKind::Counter) {
        long long start = 0, step = 1;
        if ((w.size() >= 2 && !toInteger(w[1], -32768, 32767, start)) ||
            (w.size() == 3 && !toInteger(w[2], -32768, 32767, step)))
            return false;
        in.code = static_cast<int>(start);
        in.step = static_cast<int>(step);
    } else {
        if (w.size() >= 2 && (!toDouble(w[1], in.angleDeg) || !inRange(in.angleDeg, -360, 360)))
            return false;
        if (w.size() == 3 && (!toDouble(w[2], in.gain) || !inRange(in.gain, -100, 100)))
            return false;
    }
    input = in;
    return true;
}

// Texts of the module description are single-byte Windows-1251; the settings file is UTF-8.
bool toAnsiText(std::string_view utf8, std::size_t maxBytes, std::string &out)
{
    std::string result;
    // The limit counts converted bytes: fifteen Cyrillic letters take 30 bytes in UTF-8 but 15
    // here, and so fit a limit of 15. An embedded zero is refused since it would end the text
    // early in a zero-padded field.
    if (!ansi::fromUtf8(utf8, result) || result.size() > maxBytes || result.find('\0') != std::string::npos)
        return false;
    out = result;
    return true;
}

// The environment variable wins whenever it is set. Otherwise dladdr asks which loaded binary
// holds loadSettings, and the file is looked for beside it: "/opt/x/libLusbapi.so" gives
// "/opt/x/E140sim.ini". A path without a slash gives the bare file name, relative to the current
// directory.
std::string settingsPath()
{
    if (const char *env = std::getenv("VARNETRIX_E140_SETTINGS"))
        return env;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&loadSettings), &info) && info.dli_fname) {
        std::string path(info.dli_fname);
        std::size_t slash = path.rfind('/');
        return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "E140sim.ini";
    }
    return {};
}

} // namespace

// Gives an empty text, not null, for a value outside the enum.
const char *stepName(Step step)
{
    int i = static_cast<int>(step);
    return i >= 0 && i < kStepCount ? kStepNames[i] : "";
}

// Takes words such as "ReadData" or "ReadData#3" and adds each known step to `faults`, keeping
// what is there already. Step names are case-sensitive, unlike the keys of the settings file. With
// a null `left`, words that can't be used are skipped silently.
void parseFaults(std::string_view text, Faults &faults, FaultsLeft *left)
{
    for (std::string_view w : words(text)) {
        std::string_view name = w;
        // Stays 0 for a word without "#"; a written count starts at 1, so the two can't be
        // confused.
        int nth = 0;
        if (std::size_t hash = w.find('#'); hash != std::string_view::npos) {
            name = w.substr(0, hash);
            long long n = 0;
            // The count is checked before the name, so "Foo#0" is listed under badCounts and not
            // under otherSteps.
            if (!toInteger(w.substr(hash + 1), 1, 1000000, n)) {
                if (left)
                    left->badCounts.emplace_back(w);
                continue;
            }
            nth = static_cast<int>(n);
        }
        bool own = false;
        for (int i = 0; i < kStepCount; ++i)
            if (name == kStepNames[i]) {
                faults.add(static_cast<Step>(i), nth);
                own = true;
            }
        if (!own && left)
            left->otherSteps.emplace_back(w);
    }
}

// Inputs are numbered from 1 as in the settings file, hence the index input - 1. Inputs 1 to 4 get
// 0, 90, 0 and 90 degrees, inputs 5 and 6 get 45 and 135, and input 32 gets 90 + 315 = 405; angles
// aren't reduced to one turn.
std::array<Input, 32> Settings::defaultWiring()
{
    std::array<Input, 32> w{};
    auto set = [&](int input, SignalKind kind, double angle = 0, double gain = 1) {
        w[input - 1] = Input{kind, angle, gain, 0, 1};
    };
    // The program's channel table out of the box has a vibration sensor (10 mV per um, range
    // 0) on every input: so does the module, the inputs in pairs 90 degrees apart, a pair turned by
    // another 45 degrees every four inputs.
    for (int i = 1; i <= 32; ++i)
        set(i, SignalKind::Vibration, ((i - 1) % 2) * 90.0 + ((i - 1) / 4 % 8) * 45.0);
    return w;
}

// Never fails as a whole: refused lines are described in `errors`, if given, and the rest still
// counts. When a key is repeated, the last accepted value holds.
Settings parseSettings(std::string_view text, std::string *errors)
{
    Settings s;
    std::size_t lineNo = 0;
    auto bad = [&](std::string_view line) {
        if (errors) {
            *errors += "E140 simulator settings, line " + std::to_string(lineNo) + " ignored: ";
            *errors += std::string(line.substr(0, 80));
            *errors += '\n';
        }
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        // Advanced before the line is looked at, so that the `continue` statements below can't
        // repeat it. A newline at the very end yields no extra line.
        pos = eol == std::string_view::npos ? text.size() : eol + 1;
        // Counts blank and comment lines too, so the number in a message matches the one in an
        // editor.
        ++lineNo;
        line = trim(line);
        // Only a mark at the start makes a comment. A later "#" belongs to the value, which the
        // fault key needs for its counts.
        if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[')
            continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            bad(line);
            continue;
        }
        // Keys ignore case, while the value keeps its own for names, serials and fault steps.
        std::string key = lower(trim(line.substr(0, eq)));
        std::string_view value = trim(line.substr(eq + 1));
        long long n = 0;
        double d = 0;
        bool ok = true;
        // Reports through the shared `ok` and writes the field only when the value lies within
        // lo..hi.
        auto number = [&](double &field, double lo, double hi) {
            ok = toDouble(value, d) && inRange(d, lo, hi);
            if (ok)
                field = d;
        };
        // All four values are checked in `v` first, so a bad third number can't leave a table half
        // changed.
        auto list4 = [&](double (&field)[lusbapi::kRanges], double lo, double hi) {
            std::vector<std::string_view> w = words(value);
            double v[lusbapi::kRanges];
            ok = w.size() == lusbapi::kRanges;
            for (int i = 0; ok && i < lusbapi::kRanges; ++i)
                ok = toDouble(w[i], v[i]) && inRange(v[i], lo, hi);
            if (ok)
                std::copy(v, v + lusbapi::kRanges, field);
        };
        if (key == "slot") {
            // Virtual slots run from 0 to 126; -1 is accepted as well.
            ok = toInteger(value, -1, lusbapi::kVirtualSlots - 1, n);
            if (ok)
                s.slot = static_cast<int>(n);
        } else if (key == "name") {
            std::string t;
            // One byte less than the GetModuleName buffer, which leaves room for the terminating
            // zero.
            ok = toAnsiText(value, lusbapi::kModuleNameSize - 1, t);
            if (ok)
                s.name = t;
        } else if (key == "serial") {
            std::string t;
            // May fill all 16 bytes of the description's serial field, which then has no
            // terminating zero.
            ok = toAnsiText(value, 16, t);
            if (ok)
                s.serial = t;
        } else if (key == "usb_speed") {
            ok = toInteger(value, 0, 1, n);
            if (ok)
                s.usbSpeed = static_cast<int>(n);
        } else if (key == "revision") {
            // One byte from 0x20 to 0x7F; a Cyrillic letter already fails on size, being two bytes
            // in UTF-8.
            ok = value.size() == 1 && static_cast<unsigned char>(value[0]) >= 0x20 &&
                 static_cast<unsigned char>(value[0]) < 0x80;
            if (ok)
                s.revision = value[0];
        } else if (key == "interface") {
            ok = toBool(value, s.interfacePresent);
        } else if (key == "mcu") {
            ok = toBool(value, s.mcuPresent);
        } else if (key == "adc") {
            ok = toBool(value, s.adcPresent);
        } else if (key == "dac") {
            ok = toBool(value, s.dacPresent);
        } else if (key == "digital_io") {
            ok = toBool(value, s.digitalPresent);
        } else if (key == "zero_offset") {
            list4(s.zeroOffset, -1000, 1000);
        } else if (key == "scale") {
            list4(s.scale, 0.5, 2.0);
        } else if (key == "seed") {
            ok = toInteger(value, 0, INT64_MAX, n);
            if (ok)
                s.seed = static_cast<uint64_t>(n);
        } else if (key == "rpm") {
            number(s.rpm, 1, 6000);
        } else if (key == "poles") {
            // Only even counts pass: 24 is taken, 25 refused.
            ok = toInteger(value, 2, 198, n) && n % 2 == 0;
            if (ok)
                s.poles = static_cast<int>(n);
        } else if (key == "pole_variation") {
            number(s.poleVariation, 0, 0.5);
        } else if (key == "tacho_volts") {
            number(s.tachoVolts, -10, 10);
        } else if (key == "tacho_width") {
            number(s.tachoWidth, 0.001, 0.5);
        } else if (key == "tacho_phase") {
            number(s.tachoPhase, 0, 1);
        } else if (key == "coil_volts") {
            number(s.coilVolts, 0, 10);
        } else if (key == "runout_gap_volts") {
            number(s.runoutGapVolts, -10, 10);
        } else if (key == "runout_1x") {
            std::vector<std::string_view> w = words(value);
            double a = 0, b = 0;
            ok = w.size() == 2 && toDouble(w[0], a) && toDouble(w[1], b) && inRange(a, 0, 10) && inRange(b, 0, 10);
            if (ok)
                s.runout1xMajor = a, s.runout1xMinor = b;
        } else if (key == "runout_2x") {
            std::vector<std::string_view> w = words(value);
            double a = 0, b = 0, p = 0;
            ok = w.size() == 3 && toDouble(w[0], a) && toDouble(w[1], b) && toDouble(w[2], p) && inRange(a, 0, 10) &&
                 inRange(b, 0, 10) && inRange(p, -360, 360);
            if (ok)
                s.runout2xMajor = a, s.runout2xMinor = b, s.runout2xPhaseDeg = p;
        } else if (key == "runout_noise") {
            number(s.runoutNoise, 0, 10);
        } else if (key == "vibration_1x") {
            number(s.vibration1x, 0, 10);
        } else if (key == "vibration_pole") {
            number(s.vibrationPole, 0, 10);
        } else if (key == "vibration_noise") {
            number(s.vibrationNoise, 0, 10);
        } else if (key == "voltage_volts") {
            number(s.voltageVolts, -10, 10);
        } else if (key == "pressure_volts") {
            number(s.pressureVolts, -10, 10);
        } else if (key == "temperature_volts") {
            number(s.temperatureVolts, -10, 10);
        } else if (key == "noise_volts") {
            number(s.noiseVolts, 0, 10);
        } else if (key.rfind("input", 0) == 0 && key.size() > 5) {
            // "input5" sets inputs[4]. The number must be checked first: if it is out of range, &&
            // keeps the index n - 1 from being used.
            ok = toInteger(std::string_view(key).substr(5), 1, 32, n) && parseInput(value, s.inputs[n - 1]);
        } else if (key == "ttl_in") {
            ok = toInteger(value, 0, 0xFFFF, n);
            if (ok)
                s.ttlIn = static_cast<uint16_t>(n);
        } else if (key == "ttl_loopback") {
            ok = toBool(value, s.ttlLoopback);
        } else if (key == "fifo_words") {
            ok = toInteger(value, 1024, 64 * 1024 * 1024, n);
            if (ok)
                s.fifoWords = static_cast<uint32_t>(n);
        } else if (key == "fault") {
            // The key reaches the module only: the library's own steps (ReadBuffer, WriteStall, ...)
            // are read by the library from VARNETRIX_FAULTS, which this file cannot set.
            FaultsLeft left;
            // `ok` stays true here, so unusable words get their own messages below and the good
            // words of the same line still take effect. Several fault lines add up.
            parseFaults(value, s.faults, &left);
            const std::string where = "E140 simulator settings, line " + std::to_string(lineNo) + ": fault ";
            if (errors) {
                for (const std::string &w : left.otherSteps)
                    *errors += where + w.substr(0, 40) + " is no step of the module and is ignored here " +
                               "(the library's own steps are named in VARNETRIX_FAULTS)\n";
                for (const std::string &w : left.badCounts)
                    *errors += where + w.substr(0, 40) +
                               ": the count after # is no whole number from 1 to 1000000; ignored\n";
            }
        } else {
            // An unknown key is reported like a bad value, so a misspelt one doesn't pass
            // unnoticed.
            ok = false;
        }
        if (!ok)
            bad(line);
    }
    return s;
}

// A file that is absent or can't be opened leaves the text empty, which gives the default settings
// without a message.
Settings loadSettings()
{
    std::string text;
    std::string path = settingsPath();
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            // One byte above the limit, so that a file of exactly 65536 bytes is taken and a
            // longer one shows itself by filling the buffer.
            std::vector<char> buffer(kMaxFileBytes + 1);
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            std::size_t got = static_cast<std::size_t>(in.gcount());
            if (got > kMaxFileBytes)
                std::fprintf(stderr, "E140 simulator settings: %s is larger than %zu bytes and is not read\n",
                             path.c_str(), kMaxFileBytes);
            else
                text.assign(buffer.data(), got);
        }
    }
    std::string errors;
    Settings s = parseSettings(text, &errors);
    if (!errors.empty())
        std::fputs(errors.c_str(), stderr);
    // Runs after the file is parsed, as parseSettings returns a new object. The variable may also
    // name steps this module doesn't have, so no list of leftovers is asked for and they pass
    // without a message.
    if (const char *env = std::getenv("VARNETRIX_FAULTS"))
        parseFaults(env, s.faults);
    return s;
}

} // namespace e140sim
