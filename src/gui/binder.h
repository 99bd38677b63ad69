// TBinder keeps each widget in step with its control model both ways: the widget shows the model's state
// whenever it changes, and the user's actions on the widget go to the model's user actions, whose handlers
// run.
#pragma once

#include "app/controls.h"
#include "app/platform_services.h"

#include <QObject>
#include <QPointer>
#include <QSignalBlocker>

#include <functional>
#include <map>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QTabWidget;
class QWidget;
class TSpinWidget;

class TBinder {
public:
    explicit TBinder(TPlatformServices& AServices) : Services(AServices) {}

    // Runs a user action. An error it raises is shown in a message box and the window goes on.
    void Run(const std::function<void()>& Action);

    void Bind(QAbstractButton* Widget, TButton& Control);
    void Bind(QAction* Widget, TMenuItem& Control);
    void Bind(QCheckBox* Widget, TCheckBox& Control);
    void Bind(QRadioButton* Widget, TRadioButton& Control);
    // A group box showing a control's caption (a radio group's, for instance).
    void Bind(QGroupBox* Widget, TControl& Control);
    void Bind(QLineEdit* Widget, TEdit& Control);
    void Bind(QComboBox* Widget, TComboBox& Control);
    void Bind(QLabel* Widget, TLabel& Control);
    // A box showing a label's caption, where the user may type a new value that the caller takes.
    void Bind(QLineEdit* Widget, TLabel& Control);
    // A link label: the caption's part between <link> and </link> (all of it when unmarked) is the link.
    void Bind(QLabel* Widget, TButton& Control);
    void Bind(TSpinWidget* Widget, TSpinButton& Control);
    void Bind(QSlider* Widget, TTrackBar& Control);
    // A label showing a slider's position in decimal.
    void Bind(QLabel* Widget, TTrackBar& Control);
    // Page of Pages: its tab's caption and visibility, its contents' enabled state, Show when brought to
    // front.
    void Bind(QTabWidget* Pages, QWidget* Page, TTabSheet& Control);
    // A window shown and hidden as Control's visibility says.
    void BindWindow(QWidget* Widget, TControl& Control);

    // The widget bound to Control (nothing when none is).
    template <typename W> W* WidgetOf(const TControl& Control) const {
        const auto found = FWidgets.find(&Control);
        return found == FWidgets.end() ? nullptr : qobject_cast<W*>(found->second.data());
    }

    TPlatformServices& Services;

private:
    // Shows Control on Widget now and after every change of Control; returns the update, which user
    // actions run again afterwards because a model may refuse what the widget already shows.
    template <typename W, typename C>
    std::function<void()> Follow(W* Widget, C& Control, std::function<void(W&, C&)> Show) {
        FWidgets[&Control] = Widget;
        auto update = [widget = QPointer<W>(Widget), &Control, Show] {
            if (!widget)
                return;
            const QSignalBlocker blocker(widget.data());
            Show(*widget, Control);
        };
        update();
        Control.Subscribe(update);
        return update;
    }

    // A user's action on a widget, then the widget shown again from its model.
    void UserAction(const std::function<void()>& Action, const std::function<void()>& Update) {
        Run(Action);
        Update();
    }

    std::map<const TControl*, QPointer<QObject>> FWidgets;
};
