// TForm2, the tag window's model ("Mp3 tag settings"): the tag texts MP3 outputs receive and the three
// per-file rules the MP3 route reads.
#pragma once

#include "app/controls.h"
#include "app/platform_services.h"

#include <string>
#include <vector>

class TForm1;

class TForm2 {
public:
    // Created hidden; it is Form1's tag window (Form1.Form2) for as long as it lives, and Form1 outlives it.
    explicit TForm2(TForm1& AForm1);
    ~TForm2();
    TForm2(const TForm2&) = delete;
    TForm2& operator=(const TForm2&) = delete;

    TForm1& Form1;
    std::string Caption = "Mp3 tag settings";
    TRect Bounds{195, 140, 427, 366};

    TEdit AlbumEdit;
    TEdit ArtistEdit;
    TEdit TitleEdit;
    TEdit TrackEdit;
    TEdit YearEdit;
    // Editable: the encoder receives the box's text, an item or anything typed.
    TComboBox GenreComboBox;
    TEdit CommentEdit;
    TCheckBox IncrementTrackCheckBox{"Increment track", false};
    TCheckBox FilenameAsTitleCheckBox{"Filename as title", false};
    TCheckBox CopyFromOriginalCheckBox{"Copy from original", false};
    TButton Button1{"Close"};
    // Whether the window is shown; the front end shows or hides it when this changes.
    TControl Window;

    // An empty item, then the genre names 0 to 125.
    static std::vector<std::string> GenreItems();

    void Show();
    // "Close": hides the window and hands the tag texts to the encoder (or empties its tag).
    void Button1Click();
    // The title-bar close box: hides the window only.
    void CloseBoxClick();
};
