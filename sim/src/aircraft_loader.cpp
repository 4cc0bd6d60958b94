// Aircraft data files: reading, checking and converting to SI. Format: data/aircraft/README.md.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "aircraft_data.h"
#include "sim/units.h"

namespace skyvane::sim {
namespace {

// One "key value ..." line inside a block. The file line is kept so that checks made later, in the
// readers, can point at where the value was written.
struct Entry {
  int line = 0;
  std::vector<std::string> words;  // after the key
};

// A table together with the line of its "table" header. Errors about its argument column or its
// use point at that line.
struct TableEntry {
  int line = 0;
  Table1D table;
};

// Values and tables share one key space: parse_blocks refuses a key that already exists in either
// map. Because of that, a lookup that misses in one map can check the other to explain the error.
// line is the "block" header's line, used when the block lacks a key.
struct Block {
  std::string name;
  int line = 0;
  std::map<std::string, Entry> values;
  std::map<std::string, TableEntry> tables;
  std::vector<Entry> contacts;  // "contact" rows (gear block), in file order
};

// Every parsing and checking step throws this; only load_aircraft_file and read_aircraft_info
// catch it. A line of 0 marks a fault that belongs to no single line, such as a missing block or
// the helicopter engine rule. load_aircraft_file reports those at the file's last line.
struct ParseError {
  int line;
  std::string what;
};

// Splits a line into words; "double quoted" text is one word. '#' starts a comment outside quotes.
std::vector<std::string> split_words(const std::string& s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
    if (i >= s.size() || s[i] == '#') break;
    // A quote opens quoted text only at the start of a word. Inside an unquoted word it is an
    // ordinary character, because the scan below stops only at blanks and '#'. Quoted text keeps
    // its blanks and any '#', and "" gives an empty word.
    if (s[i] == '"') {
      const std::size_t end = s.find('"', i + 1);
      // The line number is unknown here, so 0 is thrown; parse_blocks catches it and rethrows it
      // with the real line.
      if (end == std::string::npos) throw ParseError{0, "unterminated quoted text"};
      out.push_back(s.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      std::size_t j = i;
      while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r' && s[j] != '#') ++j;
      out.push_back(s.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

// A word counts as a number only if strtod consumes all of it and the result is finite and not out
// of range. "12abc", "1e400", "1e-400" (ERANGE on underflow) and "nan" are all refused, so every
// number the readers get is finite.
bool parse_number(const std::string& w, double* out) {
  if (w.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(w.c_str(), &end);
  if (end != w.c_str() + w.size() || errno == ERANGE || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Reads the file in one pass with three states: inside a table (table set), inside a block (cur
// set), or between blocks. Only syntax, row order and duplicate keys are checked here; which keys
// a block needs is left to the readers. Each fault is thrown with the line on which it was found.
std::vector<Block> parse_blocks(std::istream& in) {
  std::vector<Block> blocks;
  std::string text;
  int line_no = 0;
  Block* cur = nullptr;
  TableEntry* table = nullptr;
  std::string table_name;
  while (std::getline(in, text)) {
    ++line_no;
    std::vector<std::string> w;
    try {
      w = split_words(text);
    } catch (const ParseError& e) {
      throw ParseError{line_no, e.what};
    }
    if (w.empty()) continue;
    // Inside a table only rows and 'end' are allowed. That 'end' closes the table only, and a
    // second 'end' is needed to close the block.
    if (table) {
      if (w[0] == "table" || w[0] == "block")
        throw ParseError{line_no, "table '" + table_name + "' is not closed by 'end'"};
      if (w[0] == "end") {
        if (table->table.x.empty()) throw ParseError{line_no, "table '" + table_name + "' has no rows"};
        table = nullptr;
        continue;
      }
      if (w.size() != 2)
        throw ParseError{line_no, "table row needs two numbers (argument, value), found " +
                                      std::to_string(w.size()) + " words"};
      double x = 0, y = 0;
      if (!parse_number(w[0], &x)) throw ParseError{line_no, "not a number: '" + w[0] + "'"};
      if (!parse_number(w[1], &y)) throw ParseError{line_no, "not a number: '" + w[1] + "'"};
      // Rows must rise strictly: 0.1 after 0.1 is refused, and so is 0.05 after 0.1. Every table's
      // argument column is therefore sorted without repeats.
      if (!table->table.x.empty() && !(x > table->table.x.back()))
        throw ParseError{line_no, "table '" + table_name +
                                      "': argument column not strictly ascending (" + w[0] + ")"};
      table->table.x.push_back(x);
      table->table.y.push_back(y);
      continue;
    }
    if (!cur) {
      if (w[0] != "block" || w.size() != 2)
        throw ParseError{line_no, "expected 'block <name>', found '" + w[0] + "'"};
      for (const Block& b : blocks)
        if (b.name == w[1]) throw ParseError{line_no, "block '" + w[1] + "' appears twice"};
      // The vector grows only here, while no block is open, and cur is aimed at the new last
      // element right after. A pointer into the vector is therefore never held across a
      // reallocation.
      blocks.push_back(Block{w[1], line_no, {}, {}, {}});
      cur = &blocks.back();
      continue;
    }
    if (w[0] == "end") {
      if (w.size() != 1) throw ParseError{line_no, "'end' takes nothing after it"};
      cur = nullptr;
      continue;
    }
    if (w[0] == "block") throw ParseError{line_no, "block '" + cur->name + "' is not closed by 'end'"};
    if (w[0] == "table") {
      if (w.size() != 3) throw ParseError{line_no, "expected 'table <name> <argument>'"};
      // A name cannot be both a value and a table. Reader::coef relies on this when it chooses
      // between the two forms.
      if (cur->tables.count(w[1]) || cur->values.count(w[1]))
        throw ParseError{line_no, "'" + w[1] + "' given twice"};
      table_name = w[1];
      // Map elements keep their address when other keys are inserted, so this pointer stays valid
      // while the rows are read.
      table = &cur->tables[w[1]];
      table->line = line_no;
      table->table.arg = w[2];
      continue;
    }
    // 'contact' is the only key that may repeat. Its rows are kept in file order for read_gear.
    if (w[0] == "contact") {
      cur->contacts.push_back(Entry{line_no, std::vector<std::string>(w.begin() + 1, w.end())});
      continue;
    }
    if (w.size() < 2) throw ParseError{line_no, "'" + w[0] + "' has no value"};
    if (cur->values.count(w[0]) || cur->tables.count(w[0]))
      throw ParseError{line_no, "'" + w[0] + "' given twice"};
    cur->values[w[0]] = Entry{line_no, std::vector<std::string>(w.begin() + 1, w.end())};
  }
  // Reaching the end of the file with a table or block still open is reported at the last line
  // read.
  if (table) throw ParseError{line_no, "table '" + table_name + "' is not closed by 'end'"};
  if (cur) throw ParseError{line_no, "block '" + cur->name + "' is not closed by 'end'"};
  return blocks;
}

// Typed access to the blocks, every miss reported with a line number.
class Reader {
 public:
  explicit Reader(std::vector<Block> blocks) : blocks_(std::move(blocks)) {}

  const Block& block(const std::string& name) {
    for (const Block& b : blocks_)
      if (b.name == name) {
        require_doc(b);
        return b;
      }
    throw ParseError{0, "missing block '" + name + "'"};
  }
  bool has_block(const std::string& name) const {
    for (const Block& b : blocks_)
      if (b.name == name) return true;
    return false;
  }

  // Each error points where it can be found: a table given in place of a number points at the
  // table header, a missing key at the block header, and a malformed value at its own line.
  static double number(const Block& b, const std::string& key) {
    auto it = b.values.find(key);
    if (it == b.values.end()) {
      if (b.tables.count(key))
        throw ParseError{b.tables.at(key).line, "'" + key + "' must be a single number, not a table"};
      throw ParseError{b.line, "block '" + b.name + "' lacks '" + key + "'"};
    }
    if (it->second.words.size() != 1)
      throw ParseError{it->second.line, "'" + key + "' takes one number"};
    double v = 0;
    if (!parse_number(it->second.words[0], &v))
      throw ParseError{it->second.line, "'" + key + "': not a number: '" + it->second.words[0] + "'"};
    return v;
  }
  // The fallback applies only when the key is absent. A key that is present but is not one valid
  // number still throws.
  static double number_or(const Block& b, const std::string& key, double fallback) {
    return b.values.count(key) ? number(b, key) : fallback;
  }
  // Joins the words with single blanks, so the spacing between unquoted words is lost. Example:
  // title Light   Twin and title "Light Twin" both give Light Twin.
  static std::string text(const Block& b, const std::string& key) {
    auto it = b.values.find(key);
    if (it == b.values.end()) throw ParseError{b.line, "block '" + b.name + "' lacks '" + key + "'"};
    std::string s;
    for (const std::string& w : it->second.words) s += (s.empty() ? "" : " ") + w;
    return s;
  }
  // A coefficient: "key value" (constant) or "table key <argument>".
  static Table1D coef(const Block& b, const std::string& key, const char* want_arg = nullptr) {
    auto t = b.tables.find(key);
    if (t != b.tables.end()) {
      if (want_arg && t->second.table.arg != want_arg)
        throw ParseError{t->second.line, "table '" + key + "' must be over '" + want_arg + "', not '" +
                                             t->second.table.arg + "'"};
      return t->second.table;
    }
    return Table1D::constant(number(b, key));
  }
  // Like coef, but a table is required: a plain number under this key is reported as a missing
  // table.
  static Table1D table(const Block& b, const std::string& key, const char* want_arg) {
    auto t = b.tables.find(key);
    if (t == b.tables.end()) throw ParseError{b.line, "block '" + b.name + "' lacks table '" + key + "'"};
    return coef(b, key, want_arg);
  }

 private:
  static void require_doc(const Block& b) {
    if (!b.values.count("source"))
      throw ParseError{b.line, "block '" + b.name + "' does not name its published source ('source')"};
    if (!b.values.count("units"))
      throw ParseError{b.line, "block '" + b.name + "' does not state its units ('units')"};
  }
  std::vector<Block> blocks_;
};

// kind decides which block set load_aircraft_file reads next. atc_airline and atc_flight_number
// are optional and become empty when absent.
void read_identity(Reader& r, AircraftData& a) {
  const Block& b = r.block("identity");
  const std::string kind = Reader::text(b, "kind");
  if (kind != "fixedwing" && kind != "helicopter")
    throw ParseError{b.values.at("kind").line, "kind must be 'fixedwing' or 'helicopter'"};
  a.info.helicopter = kind == "helicopter";
  a.info.category = Reader::text(b, "category");
  a.info.title = Reader::text(b, "title");
  a.identity.title = a.info.title;
  a.identity.atc_id = Reader::text(b, "atc_id");
  a.identity.atc_model = Reader::text(b, "atc_model");
  a.identity.atc_type = Reader::text(b, "atc_type");
  a.identity.atc_airline = b.values.count("atc_airline") ? Reader::text(b, "atc_airline") : "";
  a.identity.atc_flight_number =
      b.values.count("atc_flight_number") ? Reader::text(b, "atc_flight_number") : "";
  a.max_mach = Reader::number(b, "max_mach");
  a.cruise_ias_kt = Reader::number(b, "cruise_ias_kt");
  a.cruise_alt_ft = Reader::number(b, "cruise_alt_ft");
}

void read_mass(Reader& r, AircraftData& a) {
  const Block& b = r.block("mass");
  a.mass_empty_kg = Reader::number(b, "empty_weight_lb") * kLbToKg;
  a.mass_payload_kg = Reader::number(b, "payload_lb") * kLbToKg;
  a.reference_mass_kg = Reader::number(b, "inertia_weight_lb") * kLbToKg;
  a.Ixx = Reader::number(b, "ixx_slugft2") * kSlugFt2ToKgM2;
  a.Iyy = Reader::number(b, "iyy_slugft2") * kSlugFt2ToKgM2;
  a.Izz = Reader::number(b, "izz_slugft2") * kSlugFt2ToKgM2;
  a.Ixz = Reader::number(b, "ixz_slugft2") * kSlugFt2ToKgM2;
  // Checked on the published values, before the axis change below.
  if (a.Ixx <= 0 || a.Iyy <= 0 || a.Izz <= 0 || a.mass_empty_kg <= 0 || a.reference_mass_kg <= 0)
    throw ParseError{b.line, "masses and inertias must be positive"};
  // Inertias published in stability axes: turned into body axes. The stability x axis lies this
  // angle of attack below the body x axis (nose-down rotation about y).
  const double ax = Reader::number_or(b, "inertia_axes_alpha_deg", 0.0) * kDegToRad;
  // A rotation of the xz inertia terms; Ixx + Izz stays the same. Example: 10 deg with A = 1000, C
  // = 2000, E = 0 gives Ixx ≈ 1030.2, Izz ≈ 1969.8 and Ixz ≈ 171.0.
  if (ax != 0.0) {
    const double c = std::cos(ax), s = std::sin(ax);
    const double A = a.Ixx, C = a.Izz, E = a.Ixz;
    a.Ixx = c * c * A + 2 * s * c * E + s * s * C;
    a.Izz = s * s * A - 2 * s * c * E + c * c * C;
    a.Ixz = (c * c - s * s) * E - s * c * (A - C);
  }
  const Block& f = r.block("fuel");
  a.fuel_capacity_gal = Reader::number(f, "capacity_gal");
  a.fuel_initial_gal = Reader::number(f, "initial_gal");
  a.fuel_density_lbpgal = Reader::number(f, "density_lb_per_gal");
  // The initial fuel may equal the capacity or be 0, but not lie outside that range.
  if (a.fuel_initial_gal > a.fuel_capacity_gal || a.fuel_initial_gal < 0)
    throw ParseError{f.line, "initial fuel must lie between 0 and the capacity"};
}

void read_controls(Reader& r, AircraftData& a) {
  const Block& b = r.block("controls");
  a.elevator_max_rad = Reader::number(b, "elevator_max_deg") * kDegToRad;
  a.aileron_max_rad = Reader::number(b, "aileron_max_deg") * kDegToRad;
  a.rudder_max_rad = Reader::number(b, "rudder_max_deg") * kDegToRad;
  a.trim_max_rad = Reader::number(b, "trim_max_deg") * kDegToRad;
  a.steer_max_rad = Reader::number(b, "steer_max_deg") * kDegToRad;
  a.surface_rate = Reader::number(b, "surface_rate_per_s");
  // The table is over "index" and its arguments must be exactly 0, 1, 2 ..., so row i is detent i.
  // The values are flap angles in degrees.
  const Table1D det = Reader::table(b, "flap_detents", "index");
  for (std::size_t i = 0; i < det.x.size(); ++i) {
    if (det.x[i] != static_cast<double>(i))
      throw ParseError{b.tables.at("flap_detents").line, "flap_detents: indices must be 0, 1, 2 ..."};
    a.flap_detents_deg.push_back(det.y[i]);
  }
  a.flap_rate_degps = Reader::number(b, "flap_rate_degps");
  // With a single detent the three settings are not read and stay 0. Otherwise each must be a
  // whole detent index, and none may be lower than the one before; previous starts at 0. Example:
  // detents 0, 10, 20, 30 accept 1, 2, 3 or 1, 1, 3 but refuse 2, 1, 3.
  if (a.flap_detents_deg.size() > 1) {
    static const char* const kSettings[3] = {"flaps_takeoff_index", "flaps_approach_index", "flaps_landing_index"};
    int previous = 0;
    for (int i = 0; i < 3; ++i) {
      const double v = Reader::number(b, kSettings[i]);
      const int line = b.values.at(kSettings[i]).line;
      if (v != std::floor(v) || v < 0 || v >= static_cast<double>(a.flap_detents_deg.size()))
        throw ParseError{line, std::string(kSettings[i]) + " must be one of the flap_detents indices"};
      if (v < previous)
        throw ParseError{line, "flaps for take-off, approach and landing must not decrease"};
      a.flap_settings[i] = previous = static_cast<int>(v);
    }
  }
  // Any nonzero number means retractable.
  a.retractable_gear = Reader::number(b, "gear_retractable") != 0.0;
  a.gear_transit_s = Reader::number(b, "gear_transit_s");
}

void read_fixed_wing(Reader& r, AircraftData& a) {
  FixedWingAero& x = a.aero;
  const Block& g = r.block("geometry");
  x.S_m2 = Reader::number(g, "wing_area_ft2") * kFt2ToM2;
  x.b_m = Reader::number(g, "span_ft") * kFtToM;
  x.c_m = Reader::number(g, "chord_ft") * kFtToM;

  const Block& l = r.block("lift");
  x.CL_alpha = Reader::table(l, "CL_alpha", "alpha_rad");
  {
    // The strict '>' keeps the first of equal maxima. Example: x -0.1, 0.1, 0.28, 0.35 with y
    // -0.3, 0.9, 1.6, 1.2 gives a peak at 0.28 rad.
    std::size_t peak = 0;
    for (std::size_t i = 0; i < x.CL_alpha.y.size(); ++i)
      if (x.CL_alpha.y[i] > x.CL_alpha.y[peak]) peak = i;
    x.alpha_peak_rad = x.CL_alpha.x[peak];
    if (x.alpha_peak_rad <= 0) throw ParseError{l.tables.at("CL_alpha").line, "CL_alpha has no lift peak at positive alpha"};
  }
  // The lift, drag and pitch coefficients may vary with mach, the lateral ones with alpha_rad, and
  // the flap increments are tables over deg. Reader::coef refuses any other argument name.
  x.CL_de = Reader::coef(l, "CL_de", "mach");
  x.CL_q = Reader::coef(l, "CL_q", "mach");
  x.CL_alphadot = Reader::coef(l, "CL_alphadot", "mach");
  x.ground_effect_lift = Reader::number(l, "ground_effect_lift");

  const Block& d = r.block("drag");
  x.CD0 = Reader::coef(d, "CD0", "mach");
  x.k_induced = Reader::number(d, "k_induced");
  x.CD_de = Reader::coef(d, "CD_de", "mach");
  x.CD_beta = Reader::coef(d, "CD_beta", "mach");
  x.CD_mach = Reader::coef(d, "CD_mach", "mach");
  x.stall_drop_alpha_rad = Reader::number(d, "CD_post_stall_per_rad");

  const Block& m = r.block("pitch");
  x.Cm0 = Reader::coef(m, "Cm0", "mach");
  x.Cm_alpha = Reader::coef(m, "Cm_alpha", "mach");
  x.Cm_q = Reader::coef(m, "Cm_q", "mach");
  x.Cm_alphadot = Reader::coef(m, "Cm_alphadot", "mach");
  x.Cm_de = Reader::coef(m, "Cm_de", "mach");

  const Block& s = r.block("lateral");
  x.CY_beta = Reader::coef(s, "CY_beta", "alpha_rad");
  x.CY_p = Reader::coef(s, "CY_p", "alpha_rad");
  x.CY_r = Reader::coef(s, "CY_r", "alpha_rad");
  x.CY_da = Reader::coef(s, "CY_da", "alpha_rad");
  x.CY_dr = Reader::coef(s, "CY_dr", "alpha_rad");
  x.Cl_beta = Reader::coef(s, "Cl_beta", "alpha_rad");
  x.Cl_p = Reader::coef(s, "Cl_p", "alpha_rad");
  x.Cl_r = Reader::coef(s, "Cl_r", "alpha_rad");
  x.Cl_da = Reader::coef(s, "Cl_da", "alpha_rad");
  x.Cl_dr = Reader::coef(s, "Cl_dr", "alpha_rad");
  x.Cn_beta = Reader::coef(s, "Cn_beta", "alpha_rad");
  x.Cn_p = Reader::coef(s, "Cn_p", "alpha_rad");
  x.Cn_r = Reader::coef(s, "Cn_r", "alpha_rad");
  x.Cn_da = Reader::coef(s, "Cn_da", "alpha_rad");
  x.Cn_dr = Reader::coef(s, "Cn_dr", "alpha_rad");

  const Block& f = r.block("high_lift");
  x.dCL_flap = Reader::table(f, "dCL_flap", "deg");
  x.dCD_flap = Reader::table(f, "dCD_flap", "deg");
  x.dCm_flap = Reader::table(f, "dCm_flap", "deg");
  x.dCD_gear = Reader::number(f, "dCD_gear");
  x.dCL_spoiler = Reader::number(f, "dCL_spoiler");
  x.dCD_spoiler = Reader::number(f, "dCD_spoiler");
}

void read_helicopter(Reader& r, AircraftData& a) {
  HelicopterData& h = a.heli;
  const Block& g = r.block("rotor");
  // The file gives the diameter; the radius is stored.
  h.rotor_radius_m = Reader::number(g, "diameter_ft") * kFtToM / 2.0;
  h.rotor_hub_height_m = Reader::number(g, "hub_above_cg_ft") * kFtToM;
  h.rotor_rpm = Reader::number(g, "rpm");
  h.flapping_tau_s = Reader::number(g, "flapping_tau_s");
  h.collective_min_rad = Reader::number(g, "collective_min_deg") * kDegToRad;
  h.collective_max_rad = Reader::number(g, "collective_max_deg") * kDegToRad;
  h.collective_hover_rad = Reader::number(g, "collective_hover_deg") * kDegToRad;
  h.collective_zero_thrust_rad = Reader::number(g, "collective_zero_thrust_deg") * kDegToRad;
  // Pounds are converted to kilograms and then multiplied by g, giving a force in newtons.
  h.hover_weight_n = Reader::number(g, "hover_weight_lb") * kLbToKg * kGravity_mps2;
  h.max_flapping_rad = Reader::number(g, "max_flapping_deg") * kDegToRad;
  h.max_thrust_ratio = Reader::number(g, "max_thrust_ratio");
  h.translational_lift = Reader::number(g, "translational_lift");
  h.torque_yaw_hover = Reader::number(g, "torque_yaw_hover_radps2");
  // The order must be strict: zero-thrust 0, hover 8, maximum 15 deg passes, while a hover equal
  // to the maximum is refused. collective_min is not part of this check.
  if (!(h.collective_max_rad > h.collective_hover_rad && h.collective_hover_rad > h.collective_zero_thrust_rad))
    throw ParseError{g.line, "collective: need zero-thrust < hover < maximum"};

  const Block& d = r.block("derivatives");
  // The rotor derivatives are taken as written, without unit conversion.
  h.Ma1s = Reader::number(d, "Ma1s");
  h.Lb1s = Reader::number(d, "Lb1s");
  h.Xu = Reader::number(d, "Xu");
  h.Yv = Reader::number(d, "Yv");
  h.Yr = Reader::number(d, "Yr");
  h.Zw = Reader::number(d, "Zw");
  h.Nr = Reader::number(d, "Nr");
  h.Nped = Reader::number(d, "Nped");
  h.Zcol = Reader::number(d, "Zcol");

  const Block& f = r.block("fuselage");
  h.flat_plate_m2 = Reader::number(f, "flat_plate_ft2") * kFt2ToM2;
  h.side_area_m2 = Reader::number(f, "side_area_ft2") * kFt2ToM2;
  h.Mq_fuselage = Reader::number(f, "Mq");
  h.Lp_fuselage = Reader::number(f, "Lp");
  h.Nv_fin = Reader::number(f, "Nv");
  // The fin entries are optional and default to 0 when absent.
  h.fin_area_m2 = Reader::number_or(f, "fin_area_ft2", 0.0) * kFt2ToM2;
  h.fin_arm_m = Reader::number_or(f, "fin_arm_ft", 0.0) * kFtToM;
  h.fin_lift_slope = Reader::number_or(f, "fin_lift_slope_per_rad", 0.0);
  h.fin_camber_rad = Reader::number_or(f, "fin_camber_deg", 0.0) * kDegToRad;
  h.Mw_stab = Reader::number(f, "Mw");
  h.Mu_flapback = Reader::number(f, "Mu");
}

void read_engine(Reader& r, AircraftData& a) {
  const Block& b = r.block("engine");
  EngineData& e = a.engine;
  const std::string kind = Reader::text(b, "type");
  // The count is truncated before the range check: 2.7 becomes 2, and 0.5 becomes 0 and is
  // refused.
  e.count = static_cast<int>(Reader::number(b, "count"));
  if (e.count < 1 || e.count > kMaxEngines)
    throw ParseError{b.values.at("count").line, "count must be 1 to 4"};
  // Each row's value is that engine's lateral offset in feet. Its argument column only has to
  // rise; those values are not used.
  const Table1D y = Reader::table(b, "thrust_line_y_ft", "engine");
  if (static_cast<int>(y.x.size()) != e.count)
    throw ParseError{b.tables.at("thrust_line_y_ft").line, "thrust_line_y_ft needs one row per engine"};
  for (int i = 0; i < e.count; ++i) e.y_m[i] = y.y[i] * kFtToM;
  if (kind == "piston") {
    e.kind = EngineKind::Piston;
    e.power_w = Reader::number(b, "power_hp") * kHpToW;
    e.static_thrust_n = Reader::number(b, "static_thrust_lbf") * kLbfToN;
    e.prop_efficiency = Reader::number(b, "prop_efficiency");
    e.rpm_idle = Reader::number(b, "rpm_idle");
    e.rpm_max = Reader::number(b, "rpm_max");
    // lb per hp-hour to kg per watt-second: 0.45 gives 0.45 × 0.45359 / (745.7 × 3600) ≈ 7.60e-8.
    e.bsfc_kgpws = Reader::number(b, "bsfc_lb_per_hp_h") * kLbToKg / (kHpToW * 3600.0);
  } else if (kind == "jet") {
    e.kind = EngineKind::Jet;
    e.thrust_n = Reader::number(b, "thrust_lbf") * kLbfToN;
    e.idle_thrust_fraction = Reader::number(b, "idle_thrust_fraction");
    e.spool_tau_s = Reader::number(b, "spool_tau_s");
    // lb per lbf-hour to kg per newton-second: 0.6 gives 0.6 × 0.45359 / (4.448 × 3600) ≈ 1.70e-5.
    e.tsfc_kgpns = Reader::number(b, "tsfc_lb_per_lbf_h") * kLbToKg / (kLbfToN * 3600.0);
    e.reverse_fraction = Reader::number(b, "reverse_fraction");
  } else if (kind == "turboshaft") {
    e.kind = EngineKind::Turboshaft;
    e.power_w = Reader::number(b, "power_hp") * kHpToW;
    e.bsfc_kgpws = Reader::number(b, "bsfc_lb_per_hp_h") * kLbToKg / (kHpToW * 3600.0);
    // Copies the rotor rpm, so read_helicopter must have run first. When no rotor block was read,
    // this value is 0.
    e.rpm_max = a.heli.rotor_rpm;
  } else {
    // The type is read first but judged last, so faults in count or thrust_line_y_ft are reported
    // before an unknown type.
    throw ParseError{b.values.at("type").line, "engine type must be piston, jet or turboshaft"};
  }
}

void read_gear(Reader& r, AircraftData& a) {
  const Block& b = r.block("gear");
  a.rolling_friction = Reader::number(b, "rolling_friction");
  a.brake_friction = Reader::number(b, "brake_friction");
  a.side_friction = Reader::number(b, "side_friction");
  // An absent key yields 0, which lies in range, so the at() below is reached only when the key
  // exists.
  const double slip_deg = Reader::number_or(b, "tyre_slip_saturation_deg", 0.0);
  if (slip_deg < 0 || slip_deg > 30)
    throw ParseError{b.values.at("tyre_slip_saturation_deg").line, "tyre_slip_saturation_deg must lie in 0 .. 30"};
  a.tyre_slip_saturation_rad = slip_deg * kDegToRad;
  if (b.contacts.size() < 3) throw ParseError{b.line, "gear needs at least three contact points"};
  for (const Entry& e : b.contacts) {
    // contact <name> x_ft y_ft z_ft spring_lbf_per_ft damper_lbf_s_per_ft steer brake retract
    if (e.words.size() != 9)
      throw ParseError{e.line, "contact needs: name x_ft y_ft z_ft spring_lbf_per_ft "
                               "damper_lbf_s_per_ft steerable braked retractable"};
    double v[8];
    for (int i = 0; i < 8; ++i)
      if (!parse_number(e.words[i + 1], &v[i]))
        throw ParseError{e.line, "not a number: '" + e.words[i + 1] + "'"};
    GearContact c;
    c.name = e.words[0];
    c.pos_m = {v[0] * kFtToM, v[1] * kFtToM, v[2] * kFtToM};
    // lbf/ft to N/m is a factor of about 14.594: 5000 lbf/ft ≈ 72970 N/m. The damper uses the same
    // factor.
    c.spring_npm = v[3] * kLbfToN / kFtToM;
    c.damper_nspm = v[4] * kLbfToN / kFtToM;
    c.steerable = v[5] != 0;
    c.braked = v[6] != 0;
    c.retractable = v[7] != 0;
    // The check runs after conversion. A damper of 0 is accepted; the spring must be positive.
    if (c.spring_npm <= 0 || c.damper_nspm < 0) throw ParseError{e.line, "spring must be > 0, damper >= 0"};
    a.contacts.push_back(c);
  }
}

}  // namespace

// The readers run in a fixed order. identity comes first because its kind picks the aerodynamic or
// rotor blocks. The rotor is read before the engine because a turboshaft copies the rotor rpm.
// Blocks no reader asks for are never checked.
std::optional<AircraftData> load_aircraft_file(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    if (error) *error = file.string() + ":0: cannot open the aircraft file";
    return std::nullopt;
  }
  try {
    Reader r(parse_blocks(in));
    AircraftData a;
    a.file = file;
    a.info.name = file.stem().string();
    read_identity(r, a);
    read_mass(r, a);
    read_controls(r, a);
    if (a.info.helicopter) read_helicopter(r, a); else read_fixed_wing(r, a);
    read_engine(r, a);
    read_gear(r, a);
    if (a.info.helicopter && a.engine.kind != EngineKind::Turboshaft)
      throw ParseError{0, "a helicopter needs a turboshaft engine"};
    return a;
  } catch (const ParseError& e) {
    // A fault of the whole file (a missing block) is reported at its end.
    int line = e.line;
    if (line == 0) {
      std::ifstream again(file);
      std::string s;
      while (std::getline(again, s)) ++line;
    }
    if (error) *error = file.string() + ":" + std::to_string(line) + ": " + e.what;
    return std::nullopt;
  }
}

// The whole file must parse, but only the identity block is checked, including its source and
// units. The other blocks are validated for syntax only. A file that fails any of this is left out
// of the list.
std::optional<AircraftInfo> read_aircraft_info(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  try {
    Reader r(parse_blocks(in));
    AircraftData a;
    a.info.name = file.stem().string();
    read_identity(r, a);
    return a.info;
  } catch (const ParseError&) {
    return std::nullopt;
  }
}

}  // namespace skyvane::sim
