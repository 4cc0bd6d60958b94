/*
 * Builds the autopilot panel window from static tables of buttons and set-point fields, names each
 * widget by its numeric id, and lays everything out in dialog units through dlu_to_px. Clicks,
 * arrow presses, wheel turns, focus changes and menu choices are forwarded to the panel_buttons,
 * panel_fields and menu functions. Each of these is followed by refresh, which rewrites marks,
 * field texts, read-outs and menu state from that shared state. The widgets refresh writes are
 * looked up by object name once and cached in Widgets. A 100 ms timer keeps the console field in
 * step with console_text, and hApWindow publishes the live panel to the rest of the program.
 */
#include "ui/ap_panel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "commands/file_boxes.h"
#include "commands/flightplan_state.h"
#include "core/console.h"
#include "core/message_box.h"
#include "core/module_init.h"
#include "core/panel_buttons.h"
#include "core/panel_fields.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"
#include "settings/settings_globals.h"
#include "ui/frame_state.h"
#include "ui/hot_keys.h"
#include "ui/main_menu.h"

namespace {

QFont panel_font() { return QFont("Liberation Sans", 8); }

// One mode button: caption, widget id (also its object name), slot in dlg_marks, geometry in
// dialog units, tooltip.
struct ButtonDef {
    const char* caption;
    int id, slot, x, y, w, h;
    const char* tip;
};
constexpr ButtonDef button_defs[] = {
    {"AP", 40057, BTN_AP, 7, 1, 35, 20, "Main button"},
    {"NAV", 40058, BTN_NAV, 27, 53, 20, 14, "NAV button"},
    {"SPD", 40059, BTN_SPD, 57, 53, 20, 14, "Speed button"},
    {"MCH", 40060, BTN_MCH, 82, 53, 21, 14, "Speed MACH button"},
    {"HDG", 40061, BTN_HDG, 112, 53, 21, 14, "Heading button"},
    {"APR", 40072, BTN_APR, 155, 53, 20, 14, "Altitude approach button"},
    {"LVL", 40070, BTN_LVL, 215, 53, 20, 14, "Altitude level control button"},
    {"-V-", 40097, BTN_INV, 8, 69, 14, 14, "Inverted flight button (use with CTRL key!)"},
    {"T/O", 40064, BTN_TO, 28, 69, 18, 14, "Helicopter takeoff button"},
    {"LND", 40065, BTN_LND, 58, 69, 20, 14, "Helicopter land button"},
    {"STP", 40098, BTN_STP, 83, 69, 20, 15, "Helicopter hover button"},
    {"VCT", 40067, BTN_VCT, 113, 69, 19, 14, "Vector flight button"},
    {"HLD", 40071, BTN_HLD, 155, 68, 20, 14, "Altitude hold alt button"},
    {"ALT", 40068, BTN_ALT, 185, 68, 18, 14, "Altitude control main button"},
    {"V/S", 40069, BTN_VS, 215, 68, 20, 14, "Altitude climb control button"},
    {"CAM", 1003, BTN_CAM, 8, 91, 20, 15, "Take screenshot button"},
};

// One set-point field with its label and up/down arrows; only x and width vary per field, the rows
// being shared.
struct FieldDef {
    PanelField field;
    const char* label;
    int label_id, lx, lw;
    int edit_id, x, w;
    const char* tip;
    int spin_id, sx;
};
// All fields share their rows: labels at y 23 (height 8), fields at y 33 (height 13), arrows
// at y 33 (11 x 15).
constexpr FieldDef field_defs[] = {
    {FIELD_COURSE, "Course", 40035, 7, 23, 40052, 7, 32, "Enter course here", 40051, 38},
    {FIELD_SPEED, "Speed", 40032, 51, 22, 40053, 51, 32, "Enter speed here", 40050, 82},
    {FIELD_HEADING, "Heading", 40031, 96, 28, 40083, 96, 32, "Enter heading here", 40049, 127},
    {FIELD_VS, "Vert Speed", 40039, 142, 36, 40045, 142, 47, "Enter climbrate here", 40048, 187},
    {FIELD_ALT, "Altitude", 40036, 201, 24, 40046, 201, 47, "Enter altitude here", 40047, 246},
};

// A mode button: a push-like toggle whose handler learns the modifiers of the click itself.
class ModeButton : public QPushButton {
public:
    ModeButton(const QString& text, QWidget* parent) : QPushButton(text, parent) { setCheckable(true); }
    // Modifiers of the last release that clicked the button, read and reset by the clicked
    // handler.
    Qt::KeyboardModifiers click_modifiers;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Set before the base call, because the base call is what emits clicked.
        click_modifiers = e->modifiers();
        QPushButton::mouseReleaseEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        // A key release can click a focused button too, so its modifiers are taken the same way.
        click_modifiers = e->modifiers();
        QPushButton::keyReleaseEvent(e);
    }
};

// A set-point field: its text becomes the set-point when it loses the keyboard focus.
class FieldEdit : public QLineEdit {
public:
    FieldEdit(PanelField f, QWidget* parent) : QLineEdit(parent), field(f) {}
    PanelField field;

protected:
    void focusOutEvent(QFocusEvent* e) override
    {
        // At most 255 characters are handed on. When panel_field_typed accepts the text, the whole
        // panel is refreshed and the selection dropped.
        const std::string typed = text().left(255).toStdString();
        if (panel_field_typed(field, typed.c_str())) {
            if (auto* panel = qobject_cast<ApPanel*>(window())) panel->refresh();
            deselect();
        }
        QLineEdit::focusOutEvent(e);
    }
};

// The console field: Enter hands the line behind the last prompt to the interpreter.
class ConsoleEdit : public QPlainTextEdit {
public:
    explicit ConsoleEdit(QWidget* parent) : QPlainTextEdit(parent) {}

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Keys other than Return and Enter edit normally. Those two never reach the base class, so
        // no line break is typed into the field.
        if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) {
            QPlainTextEdit::keyPressEvent(e);
            return;
        }
        std::string text = toPlainText().toStdString();
        std::string crlf;
        // The field is handed to the console with CR LF breaks: "ab\ncd" becomes "ab\r\ncd".
        // refresh_console strips the CRs again.
        for (char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        // The whole field becomes the console text before the line is entered; the field is then
        // redrawn from the console.
        console_set_text(crlf);
        console_enter_line("");
        if (auto* panel = qobject_cast<ApPanel*>(window())) panel->refresh_console();
    }
    void focusInEvent(QFocusEvent* e) override
    {
        // Gaining focus puts the cursor at the end, behind the last prompt.
        moveCursor(QTextCursor::End);
        ensureCursorVisible();
        QPlainTextEdit::focusInEvent(e);
    }
};

// The panel's area below the menu bar, where every control lies; a Ctrl-click on its own
// background copies the flight state into the set-points.
class PanelClient : public QWidget {
public:
    explicit PanelClient(QWidget* parent) : QWidget(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Only a left press with Ctrl held copies the state; the event still goes to the base
        // handler either way.
        if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
            panel_background_ctrl_click();
            if (auto* panel = qobject_cast<ApPanel*>(window())) panel->refresh();
        }
        QWidget::mousePressEvent(event);
    }
};

template <class T>
T* child(QWidget* panel, int id)
{
    // Widgets are found by object name, which place sets to the decimal id. Arrows carry
    // "-up"/"-down" suffixes and menu actions a "menu-" prefix, so a plain id never matches them.
    return panel->findChild<T*>(QString::number(id));
}

void place(QWidget* w, int id, int x, int y, int width, int height, const char* tip)
{
    w->setObjectName(QString::number(id));
    w->setGeometry(dlu_to_px(x, y, width, height));
    w->setFont(panel_font());
    // Tooltips are set only when addtooltips is on at creation.
    if (tip && addtooltips) w->setToolTip(tip);
}

void set_heli_buttons_enabled(QWidget* panel, bool enabled)
{
    // The three helicopter buttons: T/O, LND and STP.
    for (int id : {40064, 40065, 40098})
        if (auto* b = child<QPushButton>(panel, id)) b->setEnabled(enabled);
}

}  // namespace

QRect dlu_to_px(int x, int y, int w, int h)
{
    // Units come from the panel font: a 52-letter advance of 312 px gives 6 px per letter, so
    // unit_x = 1.5, and a 13 px line gives unit_y = 1.625.
    const QFontMetrics m(panel_font());
    const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const double unit_x = m.horizontalAdvance(letters) / 52.0 / 4.0;
    const double unit_y = m.height() / 8.0;
    // Edges are converted, not sizes, so neighbours meet exactly and nothing outgrows the panel.
    const auto px = [](int dlu, double unit) { return int(dlu * unit + 0.5); };
    const int left = px(x, unit_x), top = px(y, unit_y);
    // AP at x 7, w 35 with unit_x 1.5: left = int(10.5 + 0.5) = 11, right edge = int(63 + 0.5) =
    // 63, width 52. Likewise y 1, h 20 gives top 2 and height 34 - 2 = 32.
    return QRect(left, top, px(x + w, unit_x) - left, px(y + h, unit_y) - top);
}

ApPanel::ApPanel(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setWindowTitle("Autopilot Main Panel");
    // The panel is not deleted on close; closeEvent refuses the close anyway.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(panel_font());

    auto* bar = new QMenuBar(this);
    QMenu* menu = nullptr;
    for (int i = 0; i < menu_item_count; ++i) {
        const MenuItemDef& d = menu_items[i];
        // Consecutive items with the same menu title share one menu, so menu_items must list each
        // menu's items together.
        if (!menu || menu->title() != d.menu) menu = bar->addMenu(d.menu);
        // An id of 0 marks a separator.
        if (!d.id) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(d.caption);
        action->setObjectName("menu-" + QString::number(d.id));
        // Only these three items are checkable; refresh sets their check from menu_item_state.
        action->setCheckable(d.id == 32783 || d.id == 32785 || d.id == 32786);
        const int id = d.id;
        connect(action, &QAction::triggered, this, [this, id] {
            menu_command(id);
            refresh();
        });
    }
    const int bar_height = bar->sizeHint().height();
    // The client area is 263 x 158 dialog units; the window adds the menu bar's height above it.
    const QSize client_size = dlu_to_px(0, 0, 263, 158).size();
    bar->setGeometry(0, 0, client_size.width(), bar_height);
    auto* client = new PanelClient(this);
    client->setGeometry(0, bar_height, client_size.width(), client_size.height());
    resize(client_size.width(), bar_height + client_size.height());
    QWidget* const area = client;

    for (const ButtonDef& d : button_defs) {
        auto* b = new ModeButton(d.caption, area);
        place(b, d.id, d.x, d.y, d.w, d.h, d.tip);
        const int slot = d.slot;
        connect(b, &QPushButton::clicked, this, [this, b, slot] {
            const Qt::KeyboardModifiers mods = b->click_modifiers;
            // Reset so that a click without a release event, such as one made in code, carries no
            // stale modifiers.
            b->click_modifiers = Qt::NoModifier;
            // The record is authoritative: the handler flips the mark itself.
            dlg_marks[slot] = !b->isChecked();
            panel_button_clicked(slot, mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
            refresh();
        });
    }
    for (const FieldDef& d : field_defs) {
        auto* label = new QLabel(d.label, area);
        place(label, d.label_id, d.lx, 23, d.lw, 8, nullptr);
        auto* edit = new FieldEdit(d.field, area);
        place(edit, d.edit_id, d.x, 33, d.w, 13, d.tip);
        // The two arrows split one 11 x 15 rectangle: the up arrow takes the top half, and the
        // down arrow starts at half the height.
        const QRect r = dlu_to_px(d.sx, 33, 11, 15);
        const PanelField field = d.field;
        for (int half = 0; half < 2; ++half) {
            auto* arrow = new QToolButton(area);
            arrow->setObjectName(QString::number(d.spin_id) + (half ? "-down" : "-up"));
            arrow->setArrowType(half ? Qt::DownArrow : Qt::UpArrow);
            arrow->setGeometry(r.x(), r.y() + half * r.height() / 2, r.width(), r.height() / 2);
            const bool up = half == 0;
            connect(arrow, &QToolButton::clicked, this, [this, field, up] {
                // Arrow clicks read the modifiers held at that moment. Arrows pass false as the
                // last argument, where wheel steps pass true.
                const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
                panel_field_step(field, up, mods & Qt::ControlModifier, mods & Qt::ShiftModifier, false);
                refresh();
            });
        }
    }
    auto* status = new QLabel("not connected.", area);
    place(status, 40074, 53, 6, 200, 8, nullptr);

    auto* kind = new QComboBox(area);
    // Placed with a 64-unit height for its name and font, then cut to one line.
    place(kind, 40076, 40, 93, 40, 64, nullptr);
    kind->setGeometry(dlu_to_px(40, 93, 40, 13));  // the closed list is one line high
    kind->addItems({"Fixed Wing", "Helicopter"});
    // This toolkit's drop-down arrow and frame are wider than the ones the layout was drawn for:
    // the list grows as far as its longest item needs, right into the gap before the first
    // read-out (x 90), then left into the one after CAM (x 28), never over either.
    if (kind->sizeHint().width() > kind->width()) {
        const QRect free_span = dlu_to_px(30, 93, 58, 13);
        const int width = std::min(kind->sizeHint().width(), free_span.width());
        // Example with unit_x 1: span 30 to 87, list at x 40 wanting 55 gives width 55 and limit
        // 88 - 55 = 33, so the list moves left to x 33 and ends at 88. A wider want is capped at
        // 58 and starts at 30.
        const int left = std::max(free_span.left(), std::min(kind->x(), free_span.right() + 1 - width));
        kind->setGeometry(left, kind->y(), width, kind->height());
    }
    connect(kind, &QComboBox::activated, this, [this, kind](int) {
        const std::string text = kind->currentText().toStdString();
        // The result of panel_aircraft_kind_chosen enables or disables the helicopter buttons.
        set_heli_buttons_enabled(this, panel_aircraft_kind_chosen(text.c_str()));
    });

    struct ReadoutDef {
        int id, x, w;
        const char* tip;
    };
    for (const ReadoutDef& d : {ReadoutDef{1000, 90, 30, "Flightplan or tracking mode"},
                                ReadoutDef{40080, 128, 60, "Current target"},
                                ReadoutDef{1002, 191, 30, "Heading to target"},
                                ReadoutDef{40081, 225, 30, "Distance to target"}}) {
        auto* r = new QLineEdit(area);
        r->setReadOnly(true);
        place(r, d.id, d.x, 93, d.w, 13, d.tip);
    }

    auto* console = new ConsoleEdit(area);
    place(console, 40082, 5, 113, 250, 45, "Enter keyboard commands here");
    console->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The list starts on "Fixed Wing", and the helicopter buttons start disabled to match.
    set_heli_buttons_enabled(this, false);

    // Console lines arrive from every part of the program, some from other threads: the field
    // follows the console text on the main thread.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ApPanel::refresh_console);
    // Polled every 100 ms; refresh_console returns at once when the text has not changed.
    timer->start(100);
}

ApPanel::~ApPanel()
{
    // The panel's own closing steps come before the frame's shutdown steps. An imported plan
    // not yet saved is offered for saving; when nobody can answer, it is not saved.
    if (fp_imported && !fp_saved &&
        MessageBox("Save imported flightplan to SKV format ?", "Skyvane", MB_YESNO | MB_ICONEXCLAMATION, IDNO) == IDYES &&
        SaveFileBox(this))
        saveflightplan(this);
    write_session_closed_lines();
    initmodule = false;
    // A panel that has been replaced does not clear the one now published.
    if (hApWindow == this) publish_ap_panel(nullptr);
}

struct ApPanel::Widgets {
    std::vector<std::pair<int, QAction*>> menu;  // item id and its action
    // Indexed like button_defs and field_defs; an entry stays null when no widget of that id was
    // found.
    QPushButton* buttons[std::size(button_defs)] = {};
    QLineEdit* fields[std::size(field_defs)] = {};
    QLineEdit *mode = nullptr, *target = nullptr, *bearing = nullptr, *distance = nullptr;
    QLabel* status = nullptr;
    QPlainTextEdit* console = nullptr;
};

const ApPanel::Widgets& ApPanel::widgets()
{
    // Every control is made with the panel, so the first refresh finds all there will be.
    if (widgets_) return *widgets_;
    widgets_ = std::make_unique<Widgets>();
    Widgets& w = *widgets_;
    // Separators (id 0) have no action, and items whose action is not found are left out.
    for (int i = 0; i < menu_item_count; ++i)
        if (menu_items[i].id)
            if (auto* action = findChild<QAction*>("menu-" + QString::number(menu_items[i].id)))
                w.menu.emplace_back(menu_items[i].id, action);
    for (std::size_t i = 0; i < std::size(button_defs); ++i) w.buttons[i] = child<QPushButton>(this, button_defs[i].id);
    for (std::size_t i = 0; i < std::size(field_defs); ++i) w.fields[i] = child<QLineEdit>(this, field_defs[i].edit_id);
    w.mode = child<QLineEdit>(this, 1000);
    w.target = child<QLineEdit>(this, 40080);
    w.bearing = child<QLineEdit>(this, 1002);
    w.distance = child<QLineEdit>(this, 40081);
    w.status = child<QLabel>(this, 40074);
    w.console = child<QPlainTextEdit>(this, 40082);
    return w;
}

void ApPanel::refresh()
{
    // The console is brought up to date first, then the rest from the state.
    refresh_console();
    const Widgets& w = widgets();
    for (const auto& [id, action] : w.menu) {
        const MenuItemState state = menu_item_state(id);
        action->setEnabled(state.enabled);
        // Only the checkable items take a check; the others get only their enabled state.
        if (action->isCheckable()) action->setChecked(state.checked);
    }
    for (std::size_t i = 0; i < std::size(button_defs); ++i)
        if (w.buttons[i]) w.buttons[i]->setChecked(dlg_marks[button_defs[i].slot]);
    // A field is written when its text changed in the state (a display function or a step), so
    // what the operator is typing stays until then.
    for (std::size_t i = 0; i < std::size(field_defs); ++i) {
        const FieldDef& d = field_defs[i];
        // Example: the state holds "250" and the field was last written "240", so the field gets
        // "250". If both are "250", anything typed since then stays.
        if (!w.fields[i] || shown_fields_[d.field] == panel_field_text[d.field]) continue;
        shown_fields_[d.field] = panel_field_text[d.field];
        w.fields[i]->setText(panel_field_text[d.field]);
    }
    const PanelReadouts r = panel_readouts();
    if (w.mode) w.mode->setText(r.mode);
    if (w.target) w.target->setText(r.target);
    if (w.bearing) w.bearing->setText(r.bearing);
    if (w.distance) w.distance->setText(r.distance);
    if (w.status) w.status->setText(r.status);
}

void ApPanel::refresh_console()
{
    const std::string text = console_text();
    // The text is compared as the console holds it, CRs included.
    if (text == shown_console_) return;
    QPlainTextEdit* console = widgets().console;
    if (!console) return;
    // Usually lines were only added at the end: those go in alone, which keeps a reply cheap.
    // When old text left the front, the whole field is written again.
    const bool appended = !shown_console_.empty() && text.size() > shown_console_.size() &&
                          text.compare(0, shown_console_.size(), shown_console_) == 0;
    std::string lf;
    for (std::size_t i = appended ? shown_console_.size() : 0; i < text.size(); ++i)
        if (text[i] != '\r') lf += text[i];
    shown_console_ = text;
    if (appended) {
        QTextCursor end(console->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QString::fromStdString(lf));
    } else {
        console->setPlainText(QString::fromStdString(lf));
    }
    // Either way, the view follows the end.
    console->moveCursor(QTextCursor::End);
    console->ensureCursorVisible();
}

void ApPanel::closeEvent(QCloseEvent* event)
{
    // Closing the panel ends the program.
    event->ignore();
    // The close is always refused here. The program ends only through shutdown_request; without
    // one the panel simply stays open.
    if (shutdown_request) shutdown_request();
}

void ApPanel::wheelEvent(QWheelEvent* event)
{
    if (wheel_steps(event->angleDelta().y(), event->modifiers()))
        event->accept();
    else
        QWidget::wheelEvent(event);
}

bool ApPanel::wheel_steps(int delta, Qt::KeyboardModifiers mods)
{
    // Only a set-point field with the focus takes wheel steps; otherwise the wheel goes to the
    // base handler.
    auto* focused = dynamic_cast<FieldEdit*>(focusWidget());
    if (!focused) return false;
    // Fine-grained wheels report small deltas: whole steps of 120 only, the rest kept.
    wheel_rest_ += delta;
    // Example: three turns of 40 give one step on the third; a single 300 gives two steps and
    // keeps 60. A turn the other way first uses up that remainder.
    while (wheel_rest_ >= 120 || wheel_rest_ <= -120) {
        const bool up = wheel_rest_ > 0;
        wheel_rest_ += up ? -120 : 120;
        panel_field_step(focused->field, up, mods & Qt::ControlModifier, mods & Qt::ShiftModifier, true);
    }
    // The panel is refreshed, and the event accepted, even when no whole step was reached.
    refresh();
    return true;
}

ApPanel* create_ap_panel(QWidget* owner)
{
    auto* panel = new ApPanel(owner);
    // Published so that hApWindow names the panel and the console knows one exists. The console
    // field is filled at once rather than at the first timer tick.
    publish_ap_panel(panel);
    register_hot_keys(panel);
    panel->refresh_console();
    return panel;
}

QWidget* hApWindow = nullptr;
void (*shutdown_request)() = nullptr;

void publish_ap_panel(QWidget* panel)
{
    hApWindow = panel;
    // The console is told whether a panel exists.
    console_set_panel(panel != nullptr);
}

void panel_refresh_widgets()
{
    // qobject_cast gives null when there is no panel or the widget is of another class, and then
    // nothing happens.
    if (auto* panel = qobject_cast<ApPanel*>(hApWindow)) panel->refresh();
}
