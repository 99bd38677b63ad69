// The window's control models: each holds its state (caption, enabled, visible, checked, text, position...)
// and tells its listeners when that state changes. User actions (Click, Select, ...) change the state and
// run the control's handler; setters change the state only, as program code does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TControl {
public:
    explicit TControl(std::string ACaption = {}) : FCaption(std::move(ACaption)) {}
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

    // A front end subscribes to keep its widget in step; the listeners run after every change.
    void Subscribe(std::function<void()> Listener) { FListeners.push_back(std::move(Listener)); }

protected:
    void Changed();

private:
    std::string FCaption;
    bool FEnabled = true;
    bool FVisible = true;
    std::vector<std::function<void()>> FListeners;
};

class TButton : public TControl {
public:
    using TControl::TControl;
    // The user pressed it: runs OnClick when enabled.
    void Click();
    std::function<void()> OnClick;
};

// An item of the "Actions" bar or of a pop-up menu.
using TMenuItem = TButton;

class TLabel : public TControl {
public:
    using TControl::TControl;
};

class TCheckBox : public TControl {
public:
    TCheckBox(std::string ACaption, bool AChecked) : TControl(std::move(ACaption)), FChecked(AChecked) {}
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    // The user toggled it: the state changes, then OnClick runs.
    void Click();
    std::function<void()> OnClick;

private:
    bool FChecked;
};

class TRadioGroup;

// A radio button belongs to one group; checking it unchecks the others of its group.
class TRadioButton : public TControl {
public:
    TRadioButton(TRadioGroup& AGroup, std::string ACaption, bool AChecked = false);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    // The user chose it: it becomes checked, then OnClick runs.
    void Click();
    std::function<void()> OnClick;

private:
    friend class TRadioGroup;
    TRadioGroup& FGroup;
    bool FChecked = false;
};

class TRadioGroup : public TControl {
public:
    using TControl::TControl;
    const std::vector<TRadioButton*>& Buttons() const { return FButtons; }
    // Position of the checked button, -1 when none is checked.
    int32_t ItemIndex() const;

private:
    friend class TRadioButton;
    std::vector<TRadioButton*> FButtons;
};

class TEdit : public TControl {
public:
    explicit TEdit(std::string AText = {}) : FText(std::move(AText)) {}
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    // The user typed: the text changes, then OnChange runs.
    void Type(const std::string& Value);
    std::function<void()> OnChange;

private:
    std::string FText;
};

// A drop-down list; with Editable the user may also type a text that is not an item.
class TComboBox : public TControl {
public:
    TComboBox(std::vector<std::string> AItems, int32_t AItemIndex, std::string AText = {});
    const std::vector<std::string>& Items() const { return FItems; }
    int32_t ItemIndex() const { return FItemIndex; }
    // Selecting by program: the text follows the item (stays as it is for -1).
    void SetItemIndex(int32_t Value);
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    // The user chose an item: the selection changes, then OnSelect runs.
    void Select(int32_t Index);
    bool Editable = false;
    int32_t DropDownCount = 8;
    std::function<void()> OnSelect;

private:
    std::vector<std::string> FItems;
    int32_t FItemIndex;
    std::string FText;
};

class TSpinButton : public TControl {
public:
    using TControl::TControl;
    void ClickUp();
    void ClickDown();
    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;
};

class TTrackBar : public TControl {
public:
    TTrackBar(int32_t AMin, int32_t AMax, int32_t APosition, int32_t AFrequency)
        : Min(AMin), Max(AMax), Frequency(AFrequency), FPosition(APosition) {}
    int32_t Position() const { return FPosition; }
    void SetPosition(int32_t Value);
    // The user moved it: the position changes (within Min..Max), then OnChanged runs.
    void Move(int32_t Value);
    const int32_t Min, Max, Frequency;
    std::function<void()> OnChanged;

private:
    int32_t FPosition;
};

// A page of the page control. Its tab can be hidden; its contents can be disabled with the page visible.
class TTabSheet : public TControl {
public:
    using TControl::TControl;
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    // The page was brought to the front.
    void Show();
    std::function<void()> OnShow;

private:
    bool FTabVisible = true;
};
