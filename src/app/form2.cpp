/*
 * Ties the tag window to the main form: the constructor sets the form's pointer to it, and Button1
 * hides the window and starts the hand-over.
 */
#include "app/form2.h"

#include "app/form1.h"
#include "fileinfo/id3v1_genres.h"

TForm2::TForm2(TForm1& AForm1) : Form1(AForm1), GenreComboBox(GenreItems(), -1) {
    GenreComboBox.Editable = true;
    GenreComboBox.DropDownCount = 25;
    Window.SetVisible(false);
    Button1.OnClick = [this] { Button1Click(); };
    Form1.Form2 = this;
}

TForm2::~TForm2() {
    // A window whose place another has taken must leave that pointer alone.
    if (Form1.Form2 == this)
        Form1.Form2 = nullptr;
}

std::vector<std::string> TForm2::GenreItems() {
    // The blank item puts genre 0 at position 1.
    std::vector<std::string> items{std::string()};
    items.insert(items.end(), ID3v1Genres.begin(), ID3v1Genres.end());
    return items;
}

void TForm2::Show() {
    Window.SetVisible(true);
}

void TForm2::Button1Click() {
    Window.SetVisible(false);
    Form1.CopyTagSettingsToEncoder(Form1.CheckBox7.Checked());
}

void TForm2::CloseBoxClick() {
    Window.SetVisible(false);
}
