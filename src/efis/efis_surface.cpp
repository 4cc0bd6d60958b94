// The EFIS map's OpenGL side: the X display check, the surface (render texture, font, aircraft
// symbol) made on a worker thread or at once, the composed batches handed to OpenGL, and the
// finished frame copied out. What the batches hold is composed in efis_render.cpp.
#include <SFML/Graphics.hpp>
#include <SFML/OpenGL.hpp>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/session_log.h"
#include "efis/efis_render.h"
#include "efis/efis_render_internal.h"
#include "efis/efis_text.h"
#include "flightcontrol/autopilot.h"

using namespace efis_internal;

namespace efis_internal {

std::unique_ptr<Surface> surface;

bool alpha_is_binary(const sf::Image& image)
{
    const sf::Vector2u size = image.getSize();
    const std::uint8_t* px = image.getPixelsPtr();
    for (std::size_t k = 0, n = static_cast<std::size_t>(size.x) * size.y; k < n; ++k)
        if (px[4 * k + 3] != 0 && px[4 * k + 3] != 255) return false;
    return true;
}

}  // namespace efis_internal

namespace {

int display_state = -1;  // -1 unknown, 0 none, 1 available
bool forced_no_display = false;
bool surface_error_logged = false;
int last_draw_calls = 0;

// The fixed-function alpha test (SFML draws through that pipeline and leaves the test alone):
// fragments whose alpha is not above one half are dropped.
class AlphaTestGl {
public:
    AlphaTestGl()
    {
        enable_ = reinterpret_cast<void (*)(GLenum)>(sf::Context::getFunction("glEnable"));
        disable_ = reinterpret_cast<void (*)(GLenum)>(sf::Context::getFunction("glDisable"));
        func_ = reinterpret_cast<void (*)(GLenum, GLclampf)>(sf::Context::getFunction("glAlphaFunc"));
    }
    bool usable() const { return enable_ && disable_ && func_; }
    void begin() const
    {
        func_(GL_GREATER, 0.5f);
        enable_(GL_ALPHA_TEST);
    }
    void end() const { disable_(GL_ALPHA_TEST); }

private:
    void (*enable_)(GLenum) = nullptr;
    void (*disable_)(GLenum) = nullptr;
    void (*func_)(GLenum, GLclampf) = nullptr;
};

// Looked up once a context is current (the first frame's).
const AlphaTestGl& alpha_test_gl()
{
    static const AlphaTestGl gl;
    return gl;
}

// Sprites and symbols whose texels are each wholly transparent or opaque, drawn in opaque
// colours with nearest texels, come out the same through the alpha test without blending:
// an opaque texel replaces the pixel as blending it would, a transparent one leaves it. Without
// blending the rasteriser need not read the destination. Otherwise they are blended.
void draw_sprites(sf::RenderTarget& rt, const sf::VertexArray& va, const sf::Texture& texture, bool binary_alpha)
{
    const AlphaTestGl& test = alpha_test_gl();
    const bool unblended = binary_alpha && !texture.isSmooth() && test.usable();
    if (unblended) test.begin();
    rt.draw(va, sf::RenderStates(unblended ? sf::BlendNone : sf::BlendAlpha, sf::Transform(), &texture, nullptr));
    if (unblended) test.end();
}

// Draws an untextured array run by run: opaque runs without blending, translucent ones blended.
int draw_runs(sf::RenderTarget& rt, const sf::VertexArray& va, const OpacityRuns& runs)
{
    const std::size_t n = va.getVertexCount();
    int calls = 0;
    std::size_t start = 0;
    bool translucent = false;
    for (std::size_t k = 0; k <= runs.switches.size(); ++k) {
        const std::size_t end = k < runs.switches.size() ? std::min(runs.switches[k], n) : n;
        if (end > start) {
            rt.draw(&va[start], end - start, va.getPrimitiveType(), sf::RenderStates(translucent ? sf::BlendAlpha : sf::BlendNone));
            ++calls;
        }
        start = std::max(start, end);
        translucent = !translucent;
    }
    return calls;
}

}  // namespace

bool efis_display_available()
{
    if (forced_no_display) return false;
    if (display_state < 0) {
        // The connection stays open to the end of the run. An X server resets when its last client
        // leaves (xvfb-run starts Xvfb that way) and refuses connections meanwhile; closing this
        // one made SFML's own connection, opened a moment later, fail now and then, and SFML
        // aborts the process when it cannot connect.
        static Display* held = nullptr;
        const char* name = std::getenv("DISPLAY");
        if (name && *name) held = XOpenDisplay(nullptr);
        display_state = held ? 1 : 0;
    }
    return display_state == 1;
}

void efis_force_no_display(bool none)
{
    forced_no_display = none;
}

// Mesa's driver keeps a few blocks of its context to the end and is unloaded at exit, after which
// the leak checker of a sanitized build can neither name nor suppress them. Keeping the loaded
// driver module resident (it would stay loaded to the end anyway) lets the check name it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:_dri.so\n";
}

namespace {
int keep_driver_resident(struct dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}
}  // namespace

namespace {
// A surface made on a worker thread (efis_start_surface) with the OpenGL context it was made in:
// its frame buffer, the font's pages and the aircraft symbol are there, and the software
// rasteriser has compiled the shaders a frame uses. Lines for the session log wait here too: the
// log is written by the main thread only.
struct BuiltSurface {
    std::unique_ptr<sf::Context> context;
    std::unique_ptr<Surface> surface;
    std::vector<std::string> log;
};
std::future<BuiltSurface> building;
int wanted_width = 0, wanted_height = 0;  // px; asked for while the surface was being made
// The context of the installed surface, current on the main thread from then on. A frame buffer
// belongs to the context it was made in; drawing in that same context needs no second one.
std::unique_ptr<sf::Context> surface_context;

void log_line(const std::string& line, std::vector<std::string>* deferred)
{
    if (deferred)
        deferred->push_back(line);
    else
        add_dbgfile(line.c_str());
}

bool load_font_into(Surface& s, std::vector<std::string>* deferred)
{
    std::string note;
    const std::string path = efis_find_font_file(&note);
    if (!note.empty()) log_line(note, deferred);
    // Loading drops the font's glyph tables, which the ASCII tables point into.
    s.kerning.clear();
    for (auto& a : s.ascii) a.reset();
    s.font_ok = !path.empty() && s.font.loadFromFile(path);
    if (!s.font_ok) log_line("Error: Unable to load OpenGL font ! ", deferred);
    return s.font_ok;
}

bool load_plane_into(Surface& s, const std::string& path, std::vector<std::string>* deferred)
{
    sf::Image image;
    s.plane_ok = image.loadFromFile(path) && s.texture_plane.loadFromImage(image);
    if (s.plane_ok) {
        const sf::Vector2u size = image.getSize();
        int l = static_cast<int>(size.x), t = static_cast<int>(size.y), r = 0, b = 0;
        for (unsigned y = 0; y < size.y; ++y)
            for (unsigned x = 0; x < size.x; ++x)
                if (image.getPixel(x, y).a != 0)
                    l = std::min(l, static_cast<int>(x)), t = std::min(t, static_cast<int>(y)),
                    r = std::max(r, static_cast<int>(x) + 1), b = std::max(b, static_cast<int>(y) + 1);
        s.plane_ink = r > l ? sf::IntRect(l, t, r - l, b - t) : sf::IntRect(0, 0, 0, 0);
        s.plane_alpha_binary = alpha_is_binary(image);
    }
    if (!s.plane_ok) log_line("Error: Unable to load plane sprite ! ", deferred);
    return s.plane_ok;
}

// One throw-away picture with each kind of draw a frame makes (filled quads, lines, the symbol
// and glyph textures, alpha blended): the software rasteriser compiles a shader for each the
// first time, which cost the first frame 20-50 ms on the main thread. The picture is cleared.
void warm_up(Surface& s)
{
    sf::RenderTexture& rt = *s.rendertexture;
    rt.clear(sf::Color::Black);
    sf::VertexArray fill(sf::Quads, 4), line(sf::Lines, 2), sprite(sf::Quads, 4);
    const sf::Vector2f corner[4] = {{1, 1}, {9, 1}, {9, 9}, {1, 9}};
    for (int k = 0; k < 4; ++k) {
        fill[k] = sf::Vertex(corner[k], sf::Color(255, 0, 0, 128));
        sprite[k] = sf::Vertex(corner[k], sf::Color::White, corner[k]);
    }
    line[0] = sf::Vertex({1, 12}, sf::Color::Green);
    line[1] = sf::Vertex({20, 12}, sf::Color::Green);
    rt.draw(fill);
    rt.draw(line);
    rt.draw(line, sf::RenderStates(sf::BlendNone));  // opaque runs
    if (s.plane_ok) rt.draw(sprite, sf::RenderStates(&s.texture_plane));
    if (s.plane_ok) draw_sprites(rt, sprite, s.texture_plane, s.plane_alpha_binary);
    if (s.font_ok) {
        sf::Text text("0", s.font, 12);
        text.setPosition(2, 14);
        rt.draw(text);
    }
    rt.clear(sf::Color::Black);
    rt.display();
}

// Runs on the worker thread: nothing here touches the program's state. The context is left
// current on no thread, for the main thread to take.
BuiltSurface build_surface(int width, int height, const std::string& plane_path)
{
    BuiltSurface b;
    b.context = std::make_unique<sf::Context>();  // current on this thread until the end
    b.surface = std::make_unique<Surface>();
    auto rt = std::make_unique<sf::RenderTexture>();
    if (rt->create(static_cast<unsigned>(width), static_cast<unsigned>(height))) {
        b.surface->rendertexture = std::move(rt);
        dl_iterate_phdr(keep_driver_resident, nullptr);
        load_font_into(*b.surface, &b.log);
        load_plane_into(*b.surface, plane_path, &b.log);
        warm_up(*b.surface);
    }
    b.context->setActive(false);
    return b;
}

bool recreate_render_texture(int width, int height);

// Takes over a finished surface on the main thread.
void install(BuiltSurface b)
{
    surface.reset();
    surface_context.reset();
    if (b.context) b.context->setActive(true);
    surface_context = std::move(b.context);
    surface = std::move(b.surface);
    for (const std::string& line : b.log) add_dbgfile(line.c_str());
    if (!surface || !surface->rendertexture) return;
    const sf::Vector2u size = surface->rendertexture->getSize();
    if (wanted_width > 0 && wanted_height > 0 &&
        (static_cast<int>(size.x) != wanted_width || static_cast<int>(size.y) != wanted_height))
        recreate_render_texture(wanted_width, wanted_height);
}

// Waits for a surface being made and takes it over.
void finish_building()
{
    if (building.valid()) install(building.get());
}

// A new render texture for the surface (its font and symbol stay); the old one stays on failure.
bool recreate_render_texture(int width, int height)
{
    if (!surface) surface = std::make_unique<Surface>();
    auto rt = std::make_unique<sf::RenderTexture>();
    if (!rt->create(static_cast<unsigned>(width), static_cast<unsigned>(height))) return false;
    surface->rendertexture = std::move(rt);
    dl_iterate_phdr(keep_driver_resident, nullptr);
    return true;
}

bool log_no_display()
{
    if (!surface_error_logged) {
        add_dbgfile("Error: Unable to create render texture ! ");
        surface_error_logged = true;
    }
    return false;
}
}  // namespace

bool efis_create_surface(int width, int height)
{
    if (!efis_display_available()) return log_no_display();
    if (width < 1 || height < 1) return false;
    if (building.valid()) {
        // Being made on the worker: it takes this size when it is installed.
        wanted_width = width;
        wanted_height = height;
        return true;
    }
    return recreate_render_texture(width, height);
}

bool efis_start_surface(int width, int height, const std::string& plane_path)
{
    if (!efis_display_available()) return log_no_display();
    if (width < 1 || height < 1) return false;
    finish_building();
    wanted_width = width;
    wanted_height = height;
    try {
        building = std::async(std::launch::async, build_surface, width, height, plane_path);
    } catch (const std::system_error&) {
        install(build_surface(width, height, plane_path));  // no thread to be had: made here
    }
    return true;
}

bool efis_surface_building()
{
    return building.valid();
}

bool efis_surface_ready()
{
    if (building.valid() && building.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    finish_building();
    return surface && surface->rendertexture;
}

bool efis_surface_exists()
{
    finish_building();
    return surface && surface->rendertexture;
}

void efis_release_surface()
{
    finish_building();
    surface.reset();
    surface_context.reset();  // after the surface: its frame buffer belongs to this context
    plotted_list.clear();
    batch.glyphs.clear();
}

bool efis_load_font()
{
    finish_building();
    if (!surface) return false;
    return load_font_into(*surface, nullptr);
}

bool efis_load_plane(const std::string& path)
{
    finish_building();
    if (!surface) return false;
    return load_plane_into(*surface, path, nullptr);
}

bool efis_font_loaded()
{
    finish_building();
    return surface && surface->font_ok;
}

bool efis_plane_loaded()
{
    finish_building();
    return surface && surface->plane_ok;
}

bool efis_draw_frame()
{
    if (!efis_surface_exists() || !app) return false;
    efis_compose_frame();
    sf::RenderTexture& rt = *surface->rendertexture;
    rt.clear(sf::Color::Black);

    int calls = 0;
    calls += draw_runs(rt, batch.fills, batch.fills_runs);
    calls += draw_runs(rt, batch.lines, batch.lines_runs);
    calls += draw_runs(rt, batch.lines_at_edge, batch.lines_at_edge_runs);
    for (const sf::VertexArray* va : {&batch.symbols, &batch.symbols_at_edge}) {
        if (!va->getVertexCount()) continue;
        draw_sprites(rt, *va, surface->symbols, surface->symbols_alpha_binary);
        ++calls;
    }
    for (const sf::VertexArray* va : {&batch.sprites, &batch.sprites_at_edge}) {
        if (!va->getVertexCount()) continue;
        draw_sprites(rt, *va, surface->texture_plane, surface->plane_alpha_binary);
        ++calls;
    }
    for (auto& [char_size, va] : batch.glyphs) {
        if (!va.getVertexCount()) continue;
        sf::RenderStates st(&surface->font.getTexture(char_size));
        rt.draw(va, st);
        ++calls;
    }
    if (batch.own_sprite.getVertexCount()) {
        sf::RenderStates st(&surface->texture_plane);
        rt.draw(batch.own_sprite, st);
        ++calls;
    }
    rt.display();
    last_draw_calls = calls;
    return true;
}

bool efis_frame_image(sf::Image& out)
{
    if (!efis_surface_exists()) return false;
    out = surface->rendertexture->getTexture().copyToImage();
    return true;
}

void efis_frame_size(unsigned& width, unsigned& height)
{
    const sf::Vector2u size = efis_surface_exists() ? surface->rendertexture->getSize() : sf::Vector2u(0, 0);
    width = size.x;
    height = size.y;
}

namespace {
#ifndef GL_PACK_INVERT_MESA
#define GL_PACK_INVERT_MESA 0x8758
#endif

// What reading a texture back takes: looked up once (no context needed to look them up).
struct ReadbackGl {
    void (*get_integer)(GLenum, GLint*) = nullptr;
    void (*bind_texture)(GLenum, GLuint) = nullptr;
    void (*pixel_store)(GLenum, GLint) = nullptr;
    void (*get_tex_level_parameter)(GLenum, GLint, GLenum, GLint*) = nullptr;
    void (*get_tex_image)(GLenum, GLint, GLenum, GLenum, void*) = nullptr;
    const GLubyte* (*get_string)(GLenum) = nullptr;
    int pack_invert = -1;  // GL_MESA_pack_invert: -1 not asked yet
    ReadbackGl()
    {
        get_integer = reinterpret_cast<decltype(get_integer)>(sf::Context::getFunction("glGetIntegerv"));
        bind_texture = reinterpret_cast<decltype(bind_texture)>(sf::Context::getFunction("glBindTexture"));
        pixel_store = reinterpret_cast<decltype(pixel_store)>(sf::Context::getFunction("glPixelStorei"));
        get_tex_level_parameter =
            reinterpret_cast<decltype(get_tex_level_parameter)>(sf::Context::getFunction("glGetTexLevelParameteriv"));
        get_tex_image = reinterpret_cast<decltype(get_tex_image)>(sf::Context::getFunction("glGetTexImage"));
        get_string = reinterpret_cast<decltype(get_string)>(sf::Context::getFunction("glGetString"));
    }
    bool usable() const
    {
        return get_integer && bind_texture && pixel_store && get_tex_level_parameter && get_tex_image && get_string;
    }
};

ReadbackGl& readback_gl()
{
    static ReadbackGl gl;
    return gl;
}
}  // namespace

bool efis_copy_frame_pixels(std::uint8_t* dst, unsigned width, unsigned height, std::size_t stride)
{
    if (!efis_surface_exists() || !dst) return false;
    sf::RenderTexture& rt = *surface->rendertexture;
    const sf::Vector2u size = rt.getSize();
    if (size.x != width || size.y != height || stride % 4 != 0 || stride < 4 * static_cast<std::size_t>(width)) return false;
    ReadbackGl& gl = readback_gl();
    if (gl.usable() && rt.setActive(true)) {
        // The texture holds the picture bottom row first. Read straight into the caller's rows,
        // turned by the driver where it can (GL_MESA_pack_invert), else through a kept buffer;
        // SFML's copyToImage would allocate and copy the frame three times.
        if (gl.pack_invert < 0) {
            const GLubyte* ext = gl.get_string(GL_EXTENSIONS);
            gl.pack_invert = ext && std::strstr(reinterpret_cast<const char*>(ext), "GL_MESA_pack_invert") ? 1 : 0;
        }
        GLint previous = 0;
        gl.get_integer(GL_TEXTURE_BINDING_2D, &previous);
        gl.bind_texture(GL_TEXTURE_2D, rt.getTexture().getNativeHandle());
        GLint tw = 0, th = 0;
        gl.get_tex_level_parameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
        gl.get_tex_level_parameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
        // A texture padded to a power of two: SFML's own path below.
        const bool exact = tw == static_cast<GLint>(width) && th == static_cast<GLint>(height);
        if (exact) {
            gl.pixel_store(GL_PACK_ALIGNMENT, 4);
            if (gl.pack_invert) {
                gl.pixel_store(GL_PACK_ROW_LENGTH, static_cast<GLint>(stride / 4));
                gl.pixel_store(GL_PACK_INVERT_MESA, 1);
                gl.get_tex_image(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, dst);
                gl.pixel_store(GL_PACK_INVERT_MESA, 0);
                gl.pixel_store(GL_PACK_ROW_LENGTH, 0);
            } else {
                std::vector<std::uint8_t>& rows = surface->readback;
                rows.resize(static_cast<std::size_t>(width) * height * 4);
                gl.get_tex_image(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
                for (unsigned y = 0; y < height; ++y)
                    std::memcpy(dst + y * stride, rows.data() + static_cast<std::size_t>(height - 1 - y) * width * 4,
                                static_cast<std::size_t>(width) * 4);
            }
        }
        gl.bind_texture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        if (exact) return true;
    }
    const sf::Image image = rt.getTexture().copyToImage();
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(dst + y * stride, image.getPixelsPtr() + static_cast<std::size_t>(y) * width * 4,
                    static_cast<std::size_t>(width) * 4);
    return true;
}

bool efis_save_frame(const std::string& path)
{
    sf::Image img;
    return efis_frame_image(img) && img.saveToFile(path);
}

int efis_last_draw_calls()
{
    return last_draw_calls;
}
