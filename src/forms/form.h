// A window of the program: load and unload with their handlers, the outer
// frame's place and size in twips, the client size, the mouse pointer, default
// and cancel buttons, and modal showing. Its members are defined in form.cpp,
// and in form_window_manager.cpp where they deal with what the window manager adds.
#pragma once

#include "forms/forms.h"
#include "forms/twips.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <cstdint>

namespace forms {

enum class WindowState { normal = 0, minimized = 1, maximized = 2 };

// Pointer shapes by number.
enum MousePointerShape : std::int16_t {
    pointerDefault = 0,
    pointerSizeNS = 7,
    pointerHourglass = 11,
    pointerArrowHourglass = 13,
};

// A top-level QWidget, not a QDialog: showModal runs its own event loop, and
// closing goes through Forms::Unload, which also decides when the program quits.
class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(Qt::WindowFlags flags = Qt::Window);
    ~Form() override;

    bool isLoaded() const;

    // Outer frame in screen coordinates, twips.
    float leftTwips() const;
    float topTwips() const;
    float widthTwips() const;
    float heightTwips() const;
    void setLeft(float twips);
    void setTop(float twips);
    void setWidth(float twips);
    void setHeight(float twips);
    // Client area, twips.
    float clientWidthTwips() const;
    float clientHeightTwips() const;
    WindowState currentWindowState() const;
    // Tells the window manager the least outer size too, so that dragging an
    // edge stops there instead of bouncing back.
    void setMinimumOuterSize(float widthTwips, float heightTwips);
    // Asks the window manager for a frame that only closes: no minimise,
    // maximise, window menu or move.
    void setCloseOnlyFrame();
    // Whether the title bar would be reachable on some screen at the place
    // and size the window has now.
    bool titleBarOnAScreen() const;

    std::int16_t mousePointer() const { return mousePointer_; }
    void setMousePointer(std::int16_t shape);

    // Enter clicks the default button, Esc the cancel button.
    void setDefaultButton(QAbstractButton* button) { defaultButton_ = button; }
    void setCancelButton(QAbstractButton* button) { cancelButton_ = button; }

    // Loads the window if needed, shows it centred on the main window and
    // returns once it has been hidden or unloaded.
    void showModal();

    static float screenWidthTwips();
    static float screenHeightTwips();

signals:
    void hidden();

protected:
    friend class Forms;
    virtual void Form_Load() {}
    virtual void Form_QueryUnload(std::int16_t& /*Cancel*/, std::int16_t /*UnloadMode*/) {}
    virtual void Form_Unload(std::int16_t& /*Cancel*/) {}
    virtual void Form_Resize() {}
    virtual void Form_DblClick() {}
    virtual void Form_MouseMove(std::int16_t /*Button*/, std::int16_t /*Shift*/, float /*X*/,
                                float /*Y*/) {}
    // The window's place changed; not one of the runtime's events, which tell
    // sizes only.
    virtual void placeChanged() {}

    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    float perPixel() const { return twipsPerPixel(*this); }
    QSize frameExtra() const;
    void resizeOuter(QSize outer, bool twipsChanged);
    void runResizeIfChanged(bool twipsChanged = false);
    void settleFrame();
    void applyMinimumOuterSize();
    void readClampedSizeAsMinimum(QSize requestedOuter);
    void centreOnMainWindow();
    static void restoreMinimisedModalForm();
    void handBackActivation();
    static void installModalRestorer();
    void applyCloseOnlyFrame();

    TwipsValue left_, top_, width_, height_;
    QSize laidOutSize_;
    WindowState laidOutState_ = WindowState::normal;
    bool resizeRanOnce_ = false;
    // Outer size asked for before the window manager told the frame's size.
    QSize pendingOuter_;
    QSize frameAssumed_{0, 0};
    bool frameKnown_ = false;
    bool closeOnlyFrame_ = false;
    QSize minimumOuter_;
    QSizeF minimumOuterTwips_;
    std::int16_t mousePointer_ = pointerDefault;
    QPointer<QAbstractButton> defaultButton_;
    QPointer<QAbstractButton> cancelButton_;
};

} // namespace forms
