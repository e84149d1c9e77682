#pragma once
// The Qt side of the framework's windows (shared by its sources only).
#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>
#include <map>

#include "platform/embed/embedframe.h"

class EmbedViewWidget : public QWidget {
  public:
    explicit EmbedViewWidget(EmbedView* view);
    EmbedView* view;

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
};

struct EmbedViewImpl {
    // A native window of its own, moved between the frames by the window
    // system (never recreated), so that the windows of other programs that
    // live in it stay.
    QWidget* holder = nullptr;
    EmbedViewWidget* widget = nullptr;
};

struct EmbedFrameImpl {
    QWidget* window = nullptr;  // the frame's own window
    QMainWindow* main = nullptr;
    QWidget* client = nullptr;  // where the view's window lies
    QToolBar* toolBar = nullptr;
    QMenuBar* menuBar = nullptr;     // in place: the menus beside the tool bar
    QWidget* toolBarHost = nullptr;  // in place: the bar's window inside the container's
    QStatusBar* statusBar = nullptr;
    QWidget* grip = nullptr;
    std::multimap<unsigned, QAction*> actions;  // a command may be in a menu and on the tool bar
};

// Every command of the program's menus and tool bars goes through here.
void EmbedRunCommand(unsigned id);
void EmbedUpdateActions(EmbedFrameImpl* frame);
