// skyvane-navconv: turns X-Plane-layout navigation data (apt.dat, nav.dat, fix.dat, gzipped or
// not) into the five files of Skyvane's "AIRAC" folder, optionally for a region only.

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>

#include "navconv/navconv.h"

namespace {

// The text printed by --help and after each argument error; it also documents the exit statuses
// that the last lines of main return.
const char* const usage =
    "Usage: skyvane-navconv [--from DIR] [--apt FILE] [--nav FILE] [--fix FILE] --out DIR\n"
    "                       [--region SOUTH,WEST,NORTH,EAST] [--max-input-mb N] [--verbose]\n"
    "  --from DIR    take apt.dat, nav.dat and fix.dat (each .gz or plain) from DIR\n"
    "  --apt/--nav/--fix FILE  one input file (overrides --from for that file)\n"
    "  --out DIR     where vor.txt, ndb.txt, rwy.txt, apt.txt and wpt.txt are written\n"
    "  --region S,W,N,E  keep only what lies in this box (decimal degrees; W > E crosses 180)\n"
    "  --max-input-mb N  stop reading an input past N MiB once decompressed (default 512; the\n"
    "                world files of 2013 are 2 to 7 MB), and past 2,000,000 records (the world holds\n"
    "                at most 120,000 of a kind): a damaged or hostile .gz cannot fill memory\n"
    "  --verbose     name every item left out\n"
    "The five files are replaced together, and only when every input was read whole (no read or\n"
    "decompression error, under the size cap, not cut inside a line); otherwise the old files stay.\n"
    "Exit status: 0 written, 1 nothing written (old files kept), 2 bad arguments,\n"
    "3 written, but some input lines could not be read and were skipped (they are reported).\n";

// Prefers the gzipped form when it exists, then the plain one; when neither exists the plain path
// is still returned, so the reader reports it as missing. For example, a folder holding both
// apt.dat.gz and apt.dat gives the .gz path.
std::string find_input(const std::string& dir, const char* name)
{
    for (const std::string& candidate : {std::string(name) + ".gz", std::string(name)}) {
        const auto path = std::filesystem::path(dir) / candidate;
        if (std::filesystem::exists(path)) return path.string();
    }
    return (std::filesystem::path(dir) / name).string();  // reported as missing when opened
}

}  // namespace

// Arguments are read in one pass; --from is only resolved after the loop and fills just the paths
// still empty, so an explicit --apt, --nav or --fix wins whatever their order.
int main(int argc, char** argv)
{
    navconv::Options options;
    std::string from;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the value of the current option and moves i past it; a
        // missing value ends the program at once with status 2.
        const auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::cerr << "skyvane-navconv: " << arg << " needs a value\n" << usage;
                std::exit(2);
            }
            out = argv[++i];
        };
        if (arg == "--from") {
            value(from);
        } else if (arg == "--apt") {
            value(options.apt_path);
        } else if (arg == "--nav") {
            value(options.nav_path);
        } else if (arg == "--fix") {
            value(options.fix_path);
        } else if (arg == "--out") {
            value(options.out_dir);
        } else if (arg == "--region") {
            std::string text;
            value(text);
            options.region = navconv::parse_region(text);
            if (!options.region) {
                std::cerr << "skyvane-navconv: --region wants SOUTH,WEST,NORTH,EAST in degrees, got \"" << text << "\"\n";
                return 2;
            }
        } else if (arg == "--max-input-mb") {
            std::string text;
            value(text);
            std::uint64_t mb = 0;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), mb);
            // The whole text must be one number, with no sign or trailing characters; zero and
            // anything above 2^20 MiB are refused, which also keeps the shift below inside 64
            // bits.
            if (r.ec != std::errc{} || r.ptr != text.data() + text.size() || mb == 0 || mb > (1u << 20)) {
                std::cerr << "skyvane-navconv: --max-input-mb wants a whole number of MiB from 1 to 1048576, got \""
                          << text << "\"\n";
                return 2;
            }
            // MiB to bytes: 512 becomes 536870912.
            options.max_input_bytes = mb << 20;
        } else if (arg == "--verbose" || arg == "-v") {
            options.verbose = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return 0;
        } else {
            std::cerr << "skyvane-navconv: unknown argument \"" << arg << "\"\n" << usage;
            return 2;
        }
    }
    if (!from.empty()) {
        if (options.apt_path.empty()) options.apt_path = find_input(from, "apt.dat");
        if (options.nav_path.empty()) options.nav_path = find_input(from, "nav.dat");
        if (options.fix_path.empty()) options.fix_path = find_input(from, "fix.dat");
    }
    // --from alone passes this check, because it filled all three input paths above.
    if (options.out_dir.empty() || (options.apt_path.empty() && options.nav_path.empty() && options.fix_path.empty())) {
        std::cerr << "skyvane-navconv: give --out and at least one input\n" << usage;
        return 2;
    }
    const navconv::Result result = navconv::convert(options, std::cerr);
    // Exit 1 when the old files were kept; 3 when the files were written but some input lines were
    // skipped; 0 otherwise.
    if (!result.replaced) return 1;
    return result.inputs_ok ? 0 : 3;
}
