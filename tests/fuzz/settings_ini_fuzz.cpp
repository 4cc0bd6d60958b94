// skyvane.ini as bytes: the profile reader caches and parses it, the settings loader reads every
// key (and completes the aircraft section, writing the file back). Every run starts from the
// defaults and an uncached file. Afterwards the settings must still be what the loader promises:
// every value listed, no key twice.
#include <cstdlib>
#include <set>
#include <string>

#include "core/message_box.h"
#include "core/session_log.h"
#include "fuzz_support.h"
#include "platform/profile/profile.h"
#include "settings/aircraft_table.h"
#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        headless = true;          // a message box answers at once
        writedebugfile = false;   // the session log would grow by the unreadable keys of every input
        // The loader writes the file back (the aircraft section completed); an fsync per input would
        // make the disk, not the parser, the limit. The writes themselves still happen.
        platform::profile::FileIo io = platform::profile::default_file_io();
        io.fsync = [](int) { return 0; };
        platform::profile::set_file_io(io);
        return true;
    }();
    (void)ready;
    const std::string ini = fuzz::write_file(fuzz::scratch_dir() / "skyvane.ini", fuzz::as_text(data, size));
    platform::profile::forget_all();
    reset_settings_to_defaults();
    std::fill(std::begin(aircrafts), std::end(aircrafts), AIRCRAFT{});
    LoadAPIni(3, ini.c_str());

    std::set<std::string> keys;
    for (const auto& [key, value] : settings_values()) {
        if (!keys.insert(key).second) std::abort();
        if (value.find('\n') != std::string::npos) std::abort();
    }
    // The profile reader answers the same after a reload from disk as from its cache.
    char cached[256], fresh[256];
    GetPrivateProfileString(SETTINGS_GENERAL, "FsDir", "-", cached, sizeof cached, ini.c_str());
    platform::profile::forget_all();
    GetPrivateProfileString(SETTINGS_GENERAL, "FsDir", "-", fresh, sizeof fresh, ini.c_str());
    if (std::string(cached) != fresh) std::abort();
    return 0;
}
