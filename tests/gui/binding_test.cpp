// The binding of each kind of control, both ways: the widget shows the model and follows its changes, and
// the user's action on the widget runs the model's user action and handler.
#include "gui/binder.h"
#include "gui/spin_widget.h"
#include "support/fake_platform_services.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <stdexcept>

namespace {

// The models are locals of each test body, so they die before the fixture's Window and the widgets
// it owns; a bound widget therefore normally outlives its model here, and only the last test
// reverses that order.
class TBindingTest : public ::testing::Test {
protected:
    // Declared before Binder, which takes it in its initializer; members are built in this order
    // and destroyed in reverse, so the widgets go first and the services last.
    TFakePlatformServices Services;
    TBinder Binder{Services};
    // Owns the widgets the tests create with plain new. It is never shown, so isVisible() would be
    // false for its ordinary children whatever their model says.
    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
};

TEST_F(TBindingTest, ButtonShowsCaptionAndStateAndClickRunsHandlerOnlyWhenEnabled) {
    TButton model("Convert");
    int clicks = 0;
    model.OnClick = [&] { ++clicks; };
    auto* button = new QPushButton(Window.get());
    Binder.Bind(button, model);
    EXPECT_EQ(button->text(), "Convert");
    EXPECT_EQ(Binder.WidgetOf<QPushButton>(model), button);

    // mouseClick sends a real press and release, so the widget's enabled state counts as it does
    // for a user.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    model.SetCaption("Stop");
    model.SetEnabled(false);
    EXPECT_EQ(button->text(), "Stop");
    EXPECT_FALSE(button->isEnabled());
    // Qt drops mouse events for a disabled widget, so the count stays at 1.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    model.SetVisible(false);
    // isHidden() tells the widget's own state; isVisible() would be false in any case under a
    // parent that is not shown.
    EXPECT_TRUE(button->isHidden());
}

TEST_F(TBindingTest, AnErrorOfAUserActionIsShownAndTheWindowGoesOn) {
    TButton model("Convert");
    // The exception leaves the handler inside a Qt signal. The binding has to catch it there and
    // pass its text to the services unchanged, quotes included.
    model.OnClick = [] { throw std::runtime_error("Cannot open file \"x.wav\". No such file or directory"); };
    auto* button = new QPushButton(Window.get());
    Binder.Bind(button, model);
    button->click();
    EXPECT_EQ(Services.Messages,
              std::vector<std::string>{"Cannot open file \"x.wav\". No such file or directory"});
}

TEST_F(TBindingTest, MenuItemFollowsEnabledAndTriggerRunsHandler) {
    TMenuItem model("Remove");
    int clicks = 0;
    model.OnClick = [&] { ++clicks; };
    // Disabled before Bind, so the first check proves that binding takes over the present state
    // and not just later changes.
    model.SetEnabled(false);
    auto* action = new QAction(Window.get());
    Binder.Bind(action, model);
    EXPECT_EQ(action->text(), "Remove");
    EXPECT_FALSE(action->isEnabled());
    model.SetEnabled(true);
    EXPECT_TRUE(action->isEnabled());
    // trigger() does nothing on a disabled action, so this also depends on the change made after
    // binding.
    action->trigger();
    EXPECT_EQ(clicks, 1);
}

TEST_F(TBindingTest, CheckBoxClickTogglesModelBeforeHandlerAndSetterDoesNotRunIt) {
    TCheckBox model("Original", true);
    std::vector<bool> seen;
    // Records what the model says at the moment the handler runs, which shows whether the toggle
    // came first.
    model.OnClick = [&] { seen.push_back(model.Checked()); };
    auto* box = new QCheckBox(Window.get());
    Binder.Bind(box, model);
    EXPECT_EQ(box->text(), "Original");
    EXPECT_TRUE(box->isChecked());

    QTest::mouseClick(box, Qt::LeftButton);
    // The model starts checked, so one click must give exactly one entry, and that entry is false:
    // toggled, then handled.
    EXPECT_EQ(seen, std::vector<bool>{false});
    EXPECT_FALSE(box->isChecked());
    model.SetChecked(true);
    EXPECT_TRUE(box->isChecked());
    // SetChecked moved the widget, yet the size is still 1: a change made by the program does not
    // come back as a user action.
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(TBindingTest, RadioButtonsFollowTheModelsGroupAndAClickOnTheCheckedOneKeepsIt) {
    TRadioGroup group("Channels");
    // The buttons join the group as they are constructed, so keep has index 0 and mono index 1,
    // the value ItemIndex() gives below.
    TRadioButton keep(group, "Keep as it is", true);
    TRadioButton mono(group, "Mono");
    int monoClicks = 0;
    int keepClicks = 0;
    mono.OnClick = [&] { ++monoClicks; };
    keep.OnClick = [&] { ++keepClicks; };
    auto* box = new QGroupBox(Window.get());
    auto* keepRadio = new QRadioButton(box);
    auto* monoRadio = new QRadioButton(box);
    Binder.Bind(box, group);
    Binder.Bind(keepRadio, keep);
    Binder.Bind(monoRadio, mono);
    EXPECT_EQ(box->title(), "Channels");
    EXPECT_EQ(monoRadio->text(), "Mono");

    monoRadio->click();
    EXPECT_EQ(monoClicks, 1);
    EXPECT_TRUE(monoRadio->isChecked());
    EXPECT_FALSE(keepRadio->isChecked());
    EXPECT_EQ(group.ItemIndex(), 1);
    // The model keeps a checked button checked; the widget must not switch it off.
    monoRadio->click();
    // The second click runs the handler again although the choice did not change.
    EXPECT_EQ(monoClicks, 2);
    EXPECT_TRUE(monoRadio->isChecked());
    keep.SetChecked(true);
    EXPECT_TRUE(keepRadio->isChecked());
    EXPECT_FALSE(monoRadio->isChecked());
    // keep was checked by its setter alone, so its handler has not run.
    EXPECT_EQ(keepClicks, 0);
}

TEST_F(TBindingTest, EditTypingRunsOnChangeAndProgramTextIsShown) {
    TEdit model("/music/");
    std::vector<std::string> changes;
    model.OnChange = [&] { changes.push_back(model.Text()); };
    auto* edit = new QLineEdit(Window.get());
    Binder.Bind(edit, model);
    EXPECT_EQ(edit->text(), "/music/");

    // Puts the cursor behind the text without selecting it; the keys then append instead of
    // replacing.
    edit->end(false);
    // One key at a time, hence two changes, each seen with the model's text already updated.
    QTest::keyClicks(edit, "ab");
    EXPECT_EQ(model.Text(), "/music/ab");
    EXPECT_EQ(changes, (std::vector<std::string>{"/music/a", "/music/ab"}));
    model.SetText("/other");
    EXPECT_EQ(edit->text(), "/other");
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(TBindingTest, ComboBoxShowsItemsAndPlaceholderAndUserChoiceRunsOnSelect) {
    TComboBox model({"Pcm", "Acm", "DviAdPcm", "MsAdPcm"}, -1, "Wav Type");
    std::vector<int32_t> selected;
    model.OnSelect = [&] { selected.push_back(model.ItemIndex()); };
    auto* box = new QComboBox(Window.get());
    Binder.Bind(box, model);
    ASSERT_EQ(box->count(), 4);
    EXPECT_EQ(box->itemText(2), "DviAdPcm");
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->placeholderText(), "Wav Type");

    // setCurrentIndex does not emit activated, which Qt keeps for the user's choice, so the signal
    // is emitted by hand after it.
    box->setCurrentIndex(2);
    emit box->activated(2);
    EXPECT_EQ(selected, std::vector<int32_t>{2});
    EXPECT_EQ(model.Text(), "DviAdPcm");
    model.SetItemIndex(3);
    EXPECT_EQ(box->currentIndex(), 3);
    // Still 1: SetItemIndex changed the shown item without running OnSelect.
    EXPECT_EQ(selected.size(), 1u);
}

TEST_F(TBindingTest, EditableComboBoxTakesTypedTextAndShowsTheModelsText) {
    TComboBox model({"", "Blues", "Classic Rock"}, -1);
    // Set before Bind, since the checks right after it expect the widget to have both values
    // already.
    model.Editable = true;
    model.DropDownCount = 25;
    auto* box = new QComboBox(Window.get());
    Binder.Bind(box, model);
    EXPECT_TRUE(box->isEditable());
    EXPECT_EQ(box->maxVisibleItems(), 25);

    // The text matches no item, so the index stays at -1, and typing alone must not add a fourth
    // item.
    QTest::keyClicks(box->lineEdit(), "Chiptune");
    EXPECT_EQ(model.Text(), "Chiptune");
    EXPECT_EQ(model.ItemIndex(), -1);
    EXPECT_EQ(box->count(), 3);
    model.SetItemIndex(1);
    EXPECT_EQ(box->currentText(), "Blues");
}

TEST_F(TBindingTest, LabelShowsCaptionAsPlainText) {
    TLabel model("5");
    auto* label = new QLabel(Window.get());
    Binder.Bind(label, model);
    EXPECT_EQ(label->text(), "5");
    model.SetCaption("<b>6</b>");
    EXPECT_EQ(label->text(), "<b>6</b>");
    // With automatic detection QLabel would render the tags as bold; the plain format keeps them
    // as characters.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(TBindingTest, LinkLabelMakesTheMarkedPartTheLinkAndItsActivationClicks) {
    TButton model("Visit the <link>Quillaphonetix</link> page & more");
    int clicks = 0;
    model.OnClick = [&] { ++clicks; };
    auto* label = new QLabel(Window.get());
    Binder.Bind(label, model);
    // The marked part becomes an anchor and the rest is escaped, since the label now holds rich
    // text in which a bare ampersand is markup.
    EXPECT_EQ(label->text(), "Visit the <a href=\"link\">Quillaphonetix</a> page &amp; more");
    emit label->linkActivated("link");
    EXPECT_EQ(clicks, 1);
    model.SetCaption("https://example.org/pub3.php");
    // A caption without a marked part becomes a link as a whole.
    EXPECT_EQ(label->text(), "<a href=\"link\">https://example.org/pub3.php</a>");
}

TEST_F(TBindingTest, SpinButtonsRunUpAndDownHandlers) {
    TSpinButton model;
    std::string steps;
    model.OnUpClick = [&] { steps += "u"; };
    model.OnDownClick = [&] { steps += "d"; };
    auto* spin = new TSpinWidget(Window.get());
    Binder.Bind(spin, model);
    QTest::mouseClick(spin->UpButton, Qt::LeftButton);
    QTest::mouseClick(spin->DownButton, Qt::LeftButton);
    QTest::mouseClick(spin->UpButton, Qt::LeftButton);
    EXPECT_EQ(steps, "udu");
    model.SetEnabled(false);
    // Disabling the widget also disables the two buttons inside it.
    EXPECT_FALSE(spin->isEnabled());
}

TEST_F(TBindingTest, SliderShowsRangeAndPositionAndUserMoveRunsOnChanged) {
    TTrackBar model(0, 100, 20, 10);
    std::vector<int32_t> moves;
    model.OnChanged = [&] { moves.push_back(model.Position()); };
    auto* slider = new QSlider(Qt::Horizontal, Window.get());
    Binder.Bind(slider, model);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->tickInterval(), 10);
    EXPECT_EQ(slider->value(), 20);

    // Moves the slider as a user's page step would. The step's size is not fixed here, so the
    // model is compared with the slider and not with a number.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(model.Position(), slider->value());
    model.SetPosition(70);
    EXPECT_EQ(slider->value(), 70);
    EXPECT_EQ(moves.size(), 1u);
}

TEST_F(TBindingTest, TabSheetHidesItsTabDisablesItsContentsAndRunsShowWhenBroughtToFront) {
    TTabSheet first("General options");
    TTabSheet second("Wav settings");
    int shows = 0;
    second.OnShow = [&] { ++shows; };
    auto* pages = new QTabWidget(Window.get());
    // Made without a parent: addTab hands the page over to the tab widget, which then owns it.
    auto* firstPage = new QWidget;
    auto* secondPage = new QWidget;
    // Empty captions, so the text checked below can only come from the binding.
    pages->addTab(firstPage, QString());
    pages->addTab(secondPage, QString());
    Binder.Bind(pages, firstPage, first);
    Binder.Bind(pages, secondPage, second);
    EXPECT_EQ(pages->tabText(1), "Wav settings");
    EXPECT_EQ(Binder.WidgetOf<QWidget>(second), secondPage);

    pages->setCurrentIndex(1);
    EXPECT_EQ(shows, 1);
    second.SetTabVisible(false);
    EXPECT_FALSE(pages->isTabVisible(1));
    second.SetTabVisible(true);
    EXPECT_TRUE(pages->isTabVisible(1));
    first.SetEnabled(false);
    EXPECT_FALSE(firstPage->isEnabled());
    // Disabling locks the page's contents but leaves its tab in place, so the page can still be
    // looked at.
    EXPECT_TRUE(pages->isTabVisible(0));
    pages->setCurrentIndex(0);
    // Still 1: neither making the second tab visible again nor bringing the first page forward ran
    // the handler.
    EXPECT_EQ(shows, 1);
}

TEST_F(TBindingTest, WindowIsShownAndHiddenAsTheModelSays) {
    TControl model;
    model.SetVisible(false);
    // Qt::Tool makes this a window of its own, so it can be visible although its parent is not;
    // the parent still owns it.
    auto* window = new QWidget(Window.get(), Qt::Tool);
    Binder.BindWindow(window, model);
    EXPECT_FALSE(window->isVisible());
    model.SetVisible(true);
    EXPECT_TRUE(window->isVisible());
    model.SetVisible(false);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(TBindingTest, WidgetGoneBeforeItsModelIsNotTouched) {
    TCheckBox model("CRC", false);
    // No parent, so the test can end the widget's life while the model lives on.
    auto box = std::make_unique<QCheckBox>();
    Binder.Bind(box.get(), model);
    box.reset();
    // This change reaches a model whose widget is destroyed; a binding that still held the pointer
    // would write to freed memory.
    model.SetChecked(true);
    EXPECT_EQ(Binder.WidgetOf<QCheckBox>(model), nullptr);
}

} // namespace
