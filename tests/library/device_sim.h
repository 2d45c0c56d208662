// Test set-up of the simulated E14-140 module: a settings file and a fault list, both in force for
// the life of the object (the module reads them at each interface it creates).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class SimulatedModule {
public:
    explicit SimulatedModule(const std::string &settings = std::string(), const std::string &faults = std::string())
    {
        char name[] = "/tmp/varnetrix_e140_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) {
            path_ = name;
            if (::write(fd, settings.data(), settings.size()) != static_cast<ssize_t>(settings.size()))
                std::perror("settings file");
            ::close(fd);
        }
        setenv("VARNETRIX_E140_SETTINGS", path_.c_str(), 1);
        setFaults(faults);
    }
    ~SimulatedModule()
    {
        unsetenv("VARNETRIX_E140_SETTINGS");
        unsetenv("VARNETRIX_FAULTS");
        if (!path_.empty())
            std::remove(path_.c_str());
    }
    SimulatedModule(const SimulatedModule &) = delete;
    SimulatedModule &operator=(const SimulatedModule &) = delete;

    static void setFaults(const std::string &faults)
    {
        if (faults.empty())
            unsetenv("VARNETRIX_FAULTS");
        else
            setenv("VARNETRIX_FAULTS", faults.c_str(), 1);
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// Calibration that leaves codes as they are, so tests can read the simulated codes back exactly.
inline const char *kPlainCalibration = "zero_offset = 0 0 0 0\nscale = 1 1 1 1\n";
