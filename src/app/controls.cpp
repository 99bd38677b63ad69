/*
 * Holds the state of the window's controls and reports its changes in two ways. Setters store a
 * value and notify the listeners through Changed, in most cases only if the value differs. User
 * actions such as Click, Type, Select and Move do nothing on a disabled control; otherwise they go
 * through the setter first and then call the event handler, which therefore finds the new state in
 * place. A setter called from code reaches the listeners but no event handler.
 */
#include "app/controls.h"

#include <algorithm>

void TControl::Changed() {
    for (const auto& listener : FListeners)
        listener();
}

void TControl::SetCaption(const std::string& Value) {
    if (FCaption != Value) {
        FCaption = Value;
        Changed();
    }
}

void TControl::SetEnabled(bool Value) {
    if (FEnabled != Value) {
        FEnabled = Value;
        Changed();
    }
}

void TControl::SetVisible(bool Value) {
    if (FVisible != Value) {
        FVisible = Value;
        Changed();
    }
}

void TButton::Click() {
    if (Enabled() && OnClick)
        OnClick();
}

void TCheckBox::SetChecked(bool Value) {
    if (FChecked != Value) {
        FChecked = Value;
        Changed();
    }
}

void TCheckBox::Click() {
    if (!Enabled())
        return;
    SetChecked(!FChecked);
    if (OnClick)
        OnClick();
}

TRadioButton::TRadioButton(TRadioGroup& AGroup, std::string ACaption, bool AChecked)
    : TControl(std::move(ACaption)), FGroup(AGroup) {
    // The order of construction sets the index that ItemIndex reports. The group keeps a bare
    // pointer, so the button must stay at this address while the group is in use.
    FGroup.FButtons.push_back(this);
    if (AChecked)
        SetChecked(true);
}

void TRadioButton::SetChecked(bool Value) {
    if (FChecked == Value)
        return;
    // This button is set before the others are cleared and notified, so a listener that asks for
    // ItemIndex in between already gets the new choice. Setting false clears no other button and
    // can leave the group at -1.
    FChecked = Value;
    if (Value)
        for (TRadioButton* other : FGroup.FButtons)
            if (other != this && other->FChecked) {
                other->FChecked = false;
                other->Changed();
            }
    Changed();
}

void TRadioButton::Click() {
    if (!Enabled())
        return;
    SetChecked(true);
    if (OnClick)
        OnClick();
}

int32_t TRadioGroup::ItemIndex() const {
    for (size_t i = 0; i < FButtons.size(); ++i)
        if (FButtons[i]->Checked())
            return static_cast<int32_t>(i);
    return -1;
}

void TEdit::SetText(const std::string& Value) {
    if (FText != Value) {
        FText = Value;
        Changed();
    }
}

void TEdit::Type(const std::string& Value) {
    if (!Enabled())
        return;
    SetText(Value);
    if (OnChange)
        OnChange();
}

TComboBox::TComboBox(std::vector<std::string> AItems, int32_t AItemIndex, std::string AText)
    : FItems(std::move(AItems)), FItemIndex(AItemIndex), FText(std::move(AText)) {
    // An index inside the list overrides AText; with -1 the given text stands.
    if (FItemIndex >= 0 && FItemIndex < static_cast<int32_t>(FItems.size()))
        FText = FItems[static_cast<size_t>(FItemIndex)];
}

void TComboBox::SetItemIndex(int32_t Value) {
    // An index of -1 is accepted and removes the selection but leaves the text as it was.
    if (Value < -1 || Value >= static_cast<int32_t>(FItems.size()))
        return;
    FItemIndex = Value;
    if (Value >= 0)
        FText = FItems[static_cast<size_t>(Value)];
    Changed();
}

void TComboBox::SetText(const std::string& Value) {
    FText = Value;
    // A typed text that is one of the items selects it, as a drop-down with an editable text does.
    const auto found = std::find(FItems.begin(), FItems.end(), Value);
    // Among equal items the first is selected.
    FItemIndex = found == FItems.end() ? -1 : static_cast<int32_t>(found - FItems.begin());
    Changed();
}

void TComboBox::Select(int32_t Index) {
    // Unlike SetItemIndex, a user's selection can't be -1.
    if (!Enabled() || Index < 0 || Index >= static_cast<int32_t>(FItems.size()))
        return;
    SetItemIndex(Index);
    if (OnSelect)
        OnSelect();
}

void TSpinButton::ClickUp() {
    if (Enabled() && OnUpClick)
        OnUpClick();
}

void TSpinButton::ClickDown() {
    if (Enabled() && OnDownClick)
        OnDownClick();
}

void TTrackBar::SetPosition(int32_t Value) {
    // Clamping comes before the comparison, so with Max 10 and the position at 10, a value of 15
    // notifies no listener.
    Value = std::clamp(Value, Min, Max);
    if (FPosition != Value) {
        FPosition = Value;
        Changed();
    }
}

void TTrackBar::Move(int32_t Value) {
    if (!Enabled())
        return;
    SetPosition(Value);
    // This is called even when the position stayed the same.
    if (OnChanged)
        OnChanged();
}

void TTabSheet::SetTabVisible(bool Value) {
    if (FTabVisible != Value) {
        FTabVisible = Value;
        Changed();
    }
}

void TTabSheet::Show() {
    if (OnShow)
        OnShow();
}
