#pragma once
// Shared by the EFIS drawing files (efis_render.cpp: primitives and map; efis_surface.cpp: the
// surface, drawing the batches, copy-out; efis_labels.cpp: text and map labels; efis_pages.cpp: the
// text pages): the SFML surface, the batches of the frame being composed and the primitives that
// fill them. Not for use outside src/efis.

#include <SFML/Graphics.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "efis/efis_render.h"

// Text with its top left at (x, y) px, `size` px high, colour 0x00BBGGRR; between begin_label and
// end_label a line of that label. Always true (nothing to report to the caller).
bool plot_txt(const char* buf, float x, float y, float size, std::int32_t color);

namespace efis_internal {

// Glyphs and kerning of the ASCII characters at one character size, looked up without hashing:
// map labels are nearly all ASCII and each is measured and then drawn. The glyphs point into the
// font's own tables (stable until the font is loaded again, when these are dropped); kerning NaN:
// not asked yet.
struct AsciiGlyphs {
    const sf::Glyph* glyph[128] = {};
    float kern[128][128];
    AsciiGlyphs();
};

// Everything SFML: created only with a display, destroyed together.
struct Surface {
    std::unique_ptr<sf::RenderTexture> rendertexture;
    sf::Font font;
    bool font_ok = false;
    sf::Texture texture_plane;
    bool plane_ok = false;
    sf::IntRect plane_ink;  // the symbol's non-transparent texels: its quads cover only these
    bool plane_alpha_binary = false;  // every texel wholly transparent or opaque
    // Kerning of (size, previous, next character): FreeType is asked once per pair.
    std::unordered_map<std::uint64_t, float> kerning;
    std::array<std::unique_ptr<AsciiGlyphs>, 101> ascii;  // by character size, 1..100 px
    // The VOR and NDB symbols drawn once in white at the zoom factor `symbols_zoom`, side by side in
    // square cells, the symbol's centre at the cell's centre, a pixel corner.
    sf::Texture symbols;
    double symbols_zoom = 0;  // 0: not drawn yet
    int symbol_cell = 0;      // px
    // Each symbol's ink within its cell (texels, cell-relative): the quad covers only that, since
    // the software rasteriser pays for every pixel a textured quad covers, transparent or not.
    sf::IntRect symbol_ink[2];
    bool symbols_alpha_binary = false;
    std::vector<std::uint8_t> readback;  // the frame bottom row first, when rows are turned here
};
extern std::unique_ptr<Surface> surface;
// True when every pixel of the image is wholly transparent or wholly opaque.
bool alpha_is_binary(const sf::Image& image);

// Primitives are batched as quads (4 vertices, not the 6 of two triangles) and left out when they
// lie wholly outside the drawing area: with thousands of labels on the map the software
// rasteriser's cost is per vertex, and what cannot be seen costs the same as what can.

// The batches of one frame, drawn in this order: fills (wide lines and filled areas), 1 px lines,
// sprites, the glyphs of each text size, then the own aircraft's symbol.
//
// Mesa's software rasteriser clips primitives against the drawing area without a guard band: one
// line or quad reaching past an edge sends its part of the draw call (up to 4096 vertices) down
// the slow clipping path, which on the dense map cost about a millisecond a frame. Glyph quads are
// therefore cut at the edges (efis_labels.cpp: they are axis-aligned, so their texture coordinates
// cut with them), and lines and traffic sprites that reach past an edge go in small arrays of
// their own, drawn straight after the others.
//
// Untextured primitives are nearly all opaque, and an opaque one is drawn without blending: the
// same pixels (alpha 1 blends to the source exactly), but the rasteriser need not read the
// destination. Each untextured array records where it switches between opaque and translucent
// primitives, and is drawn run by run in its own order, so overlaps come out as before.
struct OpacityRuns {
    std::vector<std::size_t> switches;  // vertex indices where a run starts; the first run is opaque
    bool translucent = false;           // the kind of the run being appended to
    void note(const sf::VertexArray& va, std::uint8_t alpha)
    {
        if ((alpha != 255) != translucent) {
            switches.push_back(va.getVertexCount());
            translucent = !translucent;
        }
    }
    void clear()
    {
        switches.clear();
        translucent = false;
    }
};

struct Batch {
    sf::VertexArray fills{sf::Quads};
    sf::VertexArray lines{sf::Lines};
    sf::VertexArray lines_at_edge{sf::Lines};
    OpacityRuns fills_runs, lines_runs, lines_at_edge_runs;
    sf::VertexArray symbols{sf::Quads};
    sf::VertexArray symbols_at_edge{sf::Quads};
    sf::VertexArray sprites{sf::Quads};
    sf::VertexArray sprites_at_edge{sf::Quads};
    std::map<unsigned, sf::VertexArray> glyphs;
    sf::VertexArray own_sprite{sf::Quads};  // the own aircraft, over every label
    void clear()
    {
        fills.clear();
        lines.clear();
        lines_at_edge.clear();
        fills_runs.clear();
        lines_runs.clear();
        lines_at_edge_runs.clear();
        symbols.clear();
        symbols_at_edge.clear();
        sprites.clear();
        sprites_at_edge.clear();
        own_sprite.clear();
        for (auto& [size, va] : glyphs) va.clear();
    }
};
extern Batch batch;
// What the frame being composed plotted (efis_plotted).
extern std::vector<EfisPlotted> plotted_list;

sf::Color to_sf(std::int32_t c, std::uint8_t alpha = 255);
bool finite2(double a, double b);
// Coordinates are clamped before they reach the GPU: a far point must not become inf or wrap.
float px_clamp(double v);
inline float f(double v)
{
    return static_cast<float>(v);
}

// True when the box (px) lies wholly outside the drawing area (with a pixel to spare for
// line width and anti-aliasing).
bool off_area(double minx, double miny, double maxx, double maxy);
// Inside means at least this far (px) inside the edges, and cut glyph quads stop there: no pixel
// centre lies in between, and a vertex on the edge itself might round to just outside it.
constexpr float EDGE_INSET_PX = 1.0f / 64;
bool inside_area(float minx, float miny, float maxx, float maxy);

void add_line(double x0, double y0, double x1, double y1, sf::Color c);
// `at_edge`, when given, takes the quads that reach past an edge of the drawing area.
// Untextured quads go through add_fill, which keeps the fills' opacity runs.
void add_quad(sf::VertexArray& va, const sf::Vector2f p[4], sf::Color c, const sf::Vector2f* tex = nullptr,
              sf::VertexArray* at_edge = nullptr);
void add_fill(const sf::Vector2f p[4], sf::Color c);
// The map's zoom factor: userzoom (clamped) / 4.
double zoom_factor();

// ---- map labels (efis_labels.cpp) ----

enum LabelRank : std::uint8_t {
    LABEL_FIXED,     // overlay, scale, route line, own aircraft, queue numbers
    LABEL_SELECTED,  // the selected and the queued targets
    LABEL_TRAFFIC,
    LABEL_RADIO,     // VOR, NDB
    LABEL_ILS,
    LABEL_AIRPORT,
    LABEL_FIX,
};

// Numbers shown in a label are formatted only once the label is about to be measured: most labels
// of a crowded map are left out before that.
enum NumberText : std::uint8_t {
    TEXT_AS_GIVEN,
    TEXT_FREQ,     // "%3.1f": a navaid's frequency
    TEXT_TRAFFIC,  // "%3.0f %3.0f %3.0f": heading, altitude in feet, speed in knots
};

// Opens a label naming the point (x, y) px: the plot_txt and plot_numbers calls until end_label
// are its lines, placed by place_labels at the end of the map.
void begin_label(LabelRank rank, double x, double y);
void end_label();
// Keeps the labels that may move (all but the fixed texts) off this area of the frame being
// composed: drawings they must not hide, such as the own aircraft and the scale bar.
void reserve_for_labels(const EfisRect& area);
// plot_txt of numbers formatted as `kind` says, formatted only where they may be drawn.
void plot_numbers(NumberText kind, double v0, double v1, double v2, float x, float y, float size, std::int32_t color);
// Width (px) of a text (UTF-8) drawn at `size` px, as its label box measures it; 0 without a font.
float text_width(const char* text, float size);
// Height (px) a line of text at `size` px takes in a label box (descenders included).
float text_height(float size);
// Places the collected labels and emits their glyphs; the boxes go to placed_boxes.
void place_labels();
extern std::vector<EfisLabelBox> placed_boxes;

// ---- text pages (efis_pages.cpp) ----
void draw_console_page();
void draw_plan_page();
void draw_status_page();
std::vector<EfisStatusRow> status_rows(int page);

}  // namespace efis_internal
