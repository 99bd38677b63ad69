// The window's control models: radio groups, user actions against setters, disabled controls, drop-down
// lists, and the file list's own user actions.
#include "app/controls.h"
#include "app/list_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Takes the buttons in the group's own order, so comparing one vector shows both which button is
// checked and that no second one is.
std::vector<bool> CheckedStates(const TRadioGroup& Group) {
    std::vector<bool> states;
    for (const TRadioButton* button : Group.Buttons())
        states.push_back(button->Checked());
    return states;
}

// Follows one group through a user's click, a change by program, a repeated check and an uncheck,
// comparing states, index and notifications after the steps. The steps build on each other, so
// their order matters.
TEST(RadioGroupTest, CheckingOneButtonUnchecksTheOthersAndTellsEachChangedButton) {
    TRadioGroup group("Channels");
    TRadioButton keep(group, "Keep as it is", true);
    TRadioButton mono(group, "Mono");
    TRadioButton stereo(group, "Stereo");
    ASSERT_EQ(CheckedStates(group), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(group.ItemIndex(), 0);

    // The listeners are added after the buttons exist, so nothing from construction is recorded.
    // Captions are stored in the order the calls arrive, which lets the checks below see the order
    // as well as the set.
    std::vector<std::string> notified;
    for (TRadioButton* button : group.Buttons())
        button->Subscribe([&notified, button] { notified.push_back(button->Caption()); });

    // The selection moves from index 0 to index 2. "Mono" was unchecked and stays so, hence it is
    // not told; the button that loses the check is heard before the one that gains it.
    stereo.Click();
    EXPECT_EQ(CheckedStates(group), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_EQ(notified, (std::vector<std::string>{"Keep as it is", "Stereo"}));

    notified.clear();
    // A change by program notifies just as a click does: "Stereo" loses the check first, then
    // "Mono" gains it.
    mono.SetChecked(true);
    EXPECT_EQ(CheckedStates(group), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(notified, (std::vector<std::string>{"Stereo", "Mono"}));

    // Checking the checked one again changes nothing; unchecking by program leaves none checked.
    notified.clear();
    mono.SetChecked(true);
    EXPECT_TRUE(notified.empty());
    // Nothing takes over the check when the checked button is cleared, so the index becomes -1 and
    // not 0.
    mono.SetChecked(false);
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_EQ(CheckedStates(group), (std::vector<bool>{false, false, false}));
}

// Both groups start at index 0 and have a button with the same caption, so a check that leaked
// from one group to the other would show in the other's index.
TEST(RadioGroupTest, GroupsAreIndependent) {
    TRadioGroup bits("Bits per sample");
    TRadioButton keepBits(bits, "Keep as it is", true);
    TRadioButton eight(bits, "8");
    TRadioGroup channels("Channels");
    TRadioButton keepChannels(channels, "Keep as it is", true);
    TRadioButton mono(channels, "Mono");
    eight.Click();
    mono.Click();
    EXPECT_EQ(bits.ItemIndex(), 1);
    EXPECT_EQ(channels.ItemIndex(), 1);
    keepBits.Click();
    EXPECT_EQ(bits.ItemIndex(), 0);
    EXPECT_EQ(channels.ItemIndex(), 1);
}

// One control of each kind: its user action, a setter that puts the state back by program, and the state
// before and after the action.
struct TControlCase {
    std::string Kind;
    std::function<void()> UserAction;
    // Must bring State back to StateBefore without running the handler. Controls without a value
    // of their own use an empty function here.
    std::function<void()> Setter;
    // Gives the state as text, so that flags, indexes, positions and strings can all be compared
    // in one loop.
    std::function<std::string()> State;
    std::string StateBefore;
    std::string StateAfter;
};

// Holds one set of controls for the table that Cases builds. Both tests walk the same table, one
// with the controls enabled and one with them disabled.
class ControlActionsTest : public ::testing::Test {
protected:
    // Shared by all the handlers, so a test must set it to 0 before each case to count that case
    // alone.
    int Handled = 0;
    TButton Button{"Convert"};
    TCheckBox CheckBox{"Use tags", false};
    // Must stand before First and Second: members are built in declaration order, and both buttons
    // take this group when they are constructed.
    TRadioGroup Group{"Output format"};
    TRadioButton First{Group, "Wav", true};
    TRadioButton Second{Group, "Mp3"};
    TEdit Edit{"/music"};
    TComboBox Combo{{"32", "40", "48"}, 0};
    TTrackBar TrackBar{0, 100, 20, 10};
    TSpinButton Spin;
    TTabSheet Page{"About"};
    TListView List;

    // Connects the handlers and then returns the table. Its functions capture the fixture and act
    // on its members, so the table is valid only during the test that asked for it.
    std::vector<TControlCase> Cases() {
        const auto handled = [this] { ++Handled; };
        Button.OnClick = handled;
        CheckBox.OnClick = handled;
        Second.OnClick = handled;
        Edit.OnChange = handled;
        Combo.OnSelect = handled;
        TrackBar.OnChanged = handled;
        Spin.OnUpClick = handled;
        Spin.OnDownClick = handled;
        Page.OnShow = handled;
        List.OnContextPopup = handled;
        // This handler receives the column clicked, so the shared function without parameters does
        // not fit.
        List.OnColumnClick = [this](int32_t) { ++Handled; };
        const auto none = [] {};
        const auto noState = [] { return std::string(); };
        return {
            {"button", [this] { Button.Click(); }, none, noState, "", ""},
            {"check box", [this] { CheckBox.Click(); }, [this] { CheckBox.SetChecked(false); },
             [this] { return std::string(CheckBox.Checked() ? "on" : "off"); }, "off", "on"},
            {"radio button", [this] { Second.Click(); }, [this] { First.SetChecked(true); },
             [this] { return std::to_string(Group.ItemIndex()); }, "0", "1"},
            {"text box", [this] { Edit.Type("/tmp"); }, [this] { Edit.SetText("/music"); },
             [this] { return Edit.Text(); }, "/music", "/tmp"},
            {"drop-down", [this] { Combo.Select(2); }, [this] { Combo.SetItemIndex(0); },
             [this] { return Combo.Text(); }, "32", "48"},
            {"slider", [this] { TrackBar.Move(70); }, [this] { TrackBar.SetPosition(20); },
             [this] { return std::to_string(TrackBar.Position()); }, "20", "70"},
            {"spin button up", [this] { Spin.ClickUp(); }, none, noState, "", ""},
            {"spin button down", [this] { Spin.ClickDown(); }, none, noState, "", ""},
            {"list pop-up", [this] { List.ContextPopup(); }, none, noState, "", ""},
            {"list column", [this] { List.ColumnClick(TListView::colSize); }, none, noState, "", ""},
        };
    }
};

// For the radio button the setter checks First, which unchecks Second. The handler sits on Second,
// so the count staying at 1 shows that losing the check by program does not run it either.
TEST_F(ControlActionsTest, UserActionsRunTheHandlerAndSettersOnlyChangeTheState) {
    for (TControlCase& c : Cases()) {
        SCOPED_TRACE(c.Kind);
        Handled = 0;
        ASSERT_EQ(c.State(), c.StateBefore);
        c.UserAction();
        EXPECT_EQ(c.State(), c.StateAfter);
        EXPECT_EQ(Handled, 1);
        // The count is not reset before the setter: it has to stay at the 1 left by the user
        // action.
        c.Setter();
        EXPECT_EQ(c.State(), c.StateBefore);
        EXPECT_EQ(Handled, 1);
    }
}

// The controls are disabled before Cases connects the handlers, so a count of 0 comes from the
// disabled state and not from a missing handler.
TEST_F(ControlActionsTest, DisabledControlsIgnoreTheUsersActions) {
    for (TControl* control :
         std::vector<TControl*>{&Button, &CheckBox, &Second, &Combo, &TrackBar, &Spin, &List})
        control->SetEnabled(false);
    for (TControlCase& c : Cases()) {
        // A disabled text box gets no typing from a front end; its model does not check.
        if (c.Kind == "text box")
            continue;
        SCOPED_TRACE(c.Kind);
        Handled = 0;
        c.UserAction();
        EXPECT_EQ(c.State(), c.StateBefore);
        EXPECT_EQ(Handled, 0);
    }
}

// Each setter is called first with the value the box already has and then with a different one, so
// the four real changes give exactly four notifications.
TEST(ControlNotificationTest, ListenersHearRealChangesOnly) {
    TCheckBox box("Original", true);
    int changes = 0;
    box.Subscribe([&] { ++changes; });
    box.SetChecked(true);
    box.SetCaption("Original");
    box.SetEnabled(true);
    box.SetVisible(true);
    EXPECT_EQ(changes, 0);
    box.SetChecked(false);
    box.SetCaption("Copyright");
    box.SetEnabled(false);
    box.SetVisible(false);
    EXPECT_EQ(changes, 4);
}

// Runs one box through its selections in sequence; several checks rely on the text or index left
// by the step before.
TEST(ComboBoxTest, TextFollowsTheSelection) {
    TComboBox codec({"Pcm", "Acm", "DviAdPcm", "MsAdPcm"}, -1, "Wav Type");
    // With no item selected at creation the given text stays.
    EXPECT_EQ(codec.ItemIndex(), -1);
    EXPECT_EQ(codec.Text(), "Wav Type");

    codec.SetItemIndex(2);
    EXPECT_EQ(codec.Text(), "DviAdPcm");
    // Out of range: ignored; -1: nothing selected, the text stays.
    codec.SetItemIndex(4);
    // The four items have the indexes 0 to 3, so 4 is just past the end and -2 just below the
    // "nothing selected" value. Both leave index 2 in place.
    codec.SetItemIndex(-2);
    EXPECT_EQ(codec.ItemIndex(), 2);
    codec.SetItemIndex(-1);
    EXPECT_EQ(codec.ItemIndex(), -1);
    EXPECT_EQ(codec.Text(), "DviAdPcm");

    // A text that is one of the items selects it; any other selects none.
    codec.SetText("MsAdPcm");
    EXPECT_EQ(codec.ItemIndex(), 3);
    // The comparison is case-sensitive: this differs from item 3 only in case, so it is kept as
    // free text with index -1.
    codec.SetText("msadpcm");
    EXPECT_EQ(codec.ItemIndex(), -1);
    EXPECT_EQ(codec.Text(), "msadpcm");

    // A user's choice must name an existing item. Unlike the setter, Select treats -1 as no choice
    // at all, so neither 4 nor -1 reaches the handler.
    int selected = 0;
    codec.OnSelect = [&] { ++selected; };
    codec.Select(4);
    codec.Select(-1);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(codec.Text(), "msadpcm");
    codec.Select(0);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(codec.Text(), "Pcm");
}

// Positions are clamped rather than refused: 150 becomes 100 and -5 becomes 0, both by the user's
// move and by the setter.
TEST(TrackBarTest, PositionStaysWithinItsRange) {
    TTrackBar bar(0, 100, 20, 10);
    bar.Move(150);
    EXPECT_EQ(bar.Position(), 100);
    bar.SetPosition(-5);
    EXPECT_EQ(bar.Position(), 0);
}

TEST(ListViewTest, InPlaceEditRenamesTheRowAndEndsTheEdit) {
    TListView list;
    list.Rows().resize(2);
    list.Row(1).Name = "old";
    list.EditingRow = 1;
    int changes = 0;
    // The rename and the end of the edit are two changes to the list, yet listeners hear of them
    // once.
    list.Subscribe([&] { ++changes; });
    list.EditRowName(1, "new name");
    EXPECT_EQ(list.Row(1).Name, "new name");
    EXPECT_EQ(list.EditingRow, -1);
    EXPECT_EQ(changes, 1);
    // A row that is gone by the time the edit ends is left alone.
    list.EditRowName(5, "lost");
    // Only rows 0 and 1 exist, so row 5 must neither rename another row nor add one's text
    // elsewhere.
    EXPECT_EQ(list.Row(0).Name, "");
    EXPECT_EQ(list.Row(1).Name, "new name");
}

// Valid columns run from 0 to 5, so -1 and 6 are the nearest values outside. The expected list
// also fixes colName at 0 and colFullPath at 5.
TEST(ListViewTest, ColumnClicksOutsideTheSixColumnsAreIgnored) {
    TListView list;
    std::vector<int32_t> clicked;
    list.OnColumnClick = [&](int32_t Column) { clicked.push_back(Column); };
    list.ColumnClick(-1);
    list.ColumnClick(6);
    list.ColumnClick(TListView::colName);
    list.ColumnClick(TListView::colFullPath);
    EXPECT_EQ(clicked, (std::vector<int32_t>{0, 5}));
}

// With rows 1 and 2 both selected the lowest index wins. SelectOnly must clear row 1 as well as
// keep row 2, or FirstSelected would still answer 1.
TEST(ListViewTest, SelectOnlyAndFirstSelected) {
    TListView list;
    list.Rows().resize(3);
    EXPECT_EQ(list.FirstSelected(), -1);
    list.Row(1).Selected = true;
    list.Row(2).Selected = true;
    EXPECT_EQ(list.FirstSelected(), 1);
    list.SelectOnly(2);
    EXPECT_FALSE(list.Row(1).Selected);
    EXPECT_EQ(list.FirstSelected(), 2);
}

} // namespace
