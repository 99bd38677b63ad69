/*
 * Builds a frameless window by hand from the form's controls and hands the window's events back to
 * the form. The constructor makes the title bar, the pages, the buttons and the file list in turn
 * and binds the widgets to their controls; code that needs such a widget later asks the binder for
 * it. Geometries are those of the default size, and the ones that must follow the window are
 * recorded with Place, from which PlaceClientParts works out new ones at each resize. The border
 * is the window's own work too: it finds the edge under the pointer, sets the cursor and resizes.
 * Keys, drops and closing reach the form through Binder.Run.
 */
#include "gui/main_window.h"

#include "gui/artwork.h"
#include "gui/binder.h"
#include "gui/errors_window.h"
#include "gui/file_list_widget.h"
#include "gui/job_status_line.h"
#include "gui/spin_widget.h"
#include "gui/window_parts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSizeGrip>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

namespace {

QGroupBox* GroupBox(QWidget* Parent, const QRect& Where, const QString& Title = {}) {
    auto* box = new QGroupBox(Title, Parent);
    box->setGeometry(Where);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 4, 8, 6);
    layout->setSpacing(2);
    return box;
}

// The cast is not checked: Box has to come from GroupBox, which gives it a QVBoxLayout. A box made
// by GridBox has a grid in that place.
QVBoxLayout* Column(QGroupBox* Box) {
    return static_cast<QVBoxLayout*>(Box->layout());
}

// A group box with one radio button for each button of the model's group, in Columns columns filled one
// after the other.
QGroupBox* RadioGroupBox(TBinder& Binder, QWidget* Parent, TRadioGroup& Group, const QRect& Where,
                         int Columns = 1) {
    QGroupBox* box = GroupBox(Parent, Where);
    Binder.Bind(box, Group);
    // The buttons' grid sits inside the box's column, so the stretch added after it keeps them
    // together at the top.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    Column(box)->addLayout(grid);
    const int count = static_cast<int>(Group.Buttons().size());
    // Rounded up, so that the last column may be shorter: 7 buttons in 2 columns make 4 rows, and
    // button 5 goes to row 1 of column 1. Without buttons rows is 0, but the loop that divides by
    // it does not run.
    const int rows = (count + Columns - 1) / Columns;
    for (int i = 0; i < count; ++i) {
        auto* radio = new QRadioButton(box);
        grid->addWidget(radio, i % rows, i / rows);
        Binder.Bind(radio, *Group.Buttons()[static_cast<size_t>(i)]);
    }
    Column(box)->addStretch();
    return box;
}

// The page control's place at the classic size.
constexpr QRect PagesPlace(164, 44, 459, 300);

// Gives the widget back, so that a new widget can be bound in the middle of an addWidget call.
template <typename W, typename C> W* Bound(TBinder& Binder, W* Widget, C& Control) {
    Binder.Bind(Widget, Control);
    return Widget;
}

// Where counts from Parent's corner. The widget is returned bound, ready for a tooltip, a buddy or
// Place.
template <typename W, typename C>
W* Placed(TBinder& Binder, QWidget* Parent, C& Control, const QRect& Where) {
    auto* widget = new W(Parent);
    widget->setGeometry(Where);
    return Bound(Binder, widget, Control);
}

// A spinner's row: its caption, then its value in a sunken box with the arrows.
void SpinRow(TForm1& Form, TBinder& Binder, QGridLayout* Grid, int Row, TLabel& Caption, TLabel& Value,
             TSpinButton& Spin) {
    // Made without a parent, like the caption below; adding them to the grid gives them to its
    // group box.
    auto* spin = Bound(Binder, new TSpinWidget(nullptr), Spin);
    // One widget serves two controls: the spinner itself stands for Spin, and the box inside it
    // for Value.
    Bound(Binder, spin->Value, Value);
    // The handler keeps references to the form, the binder and both controls, so these have to
    // outlive the spinner.
    spin->OnTyped = [&Form, &Binder, &Value, &Spin, box = spin->Value](const QString& Text) {
        Binder.Run([&] { Form.SpinValueTyped(Spin, Text.toStdString()); });
        // What the spinner holds now, also when the text was refused.
        box->setText(QString::fromStdString(Value.Caption()));
        box->setModified(false);
    };
    auto* caption = Bound(Binder, new QLabel, Caption);
    caption->setBuddy(spin);
    Grid->addWidget(caption, Row, 0);
    Grid->addWidget(spin, Row, 1);
}

// Returns the grid, not the box, since callers fill it by row and column; the box itself belongs
// to Parent.
QGridLayout* GridBox(QWidget* Parent, const QRect& Where, const QString& Title) {
    auto* box = new QGroupBox(Title, Parent);
    box->setGeometry(Where);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    return grid;
}

} // namespace

TMainWindow::TMainWindow(TForm1& AForm, TBinder& ABinder)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), Form(AForm), Binder(ABinder) {
    setObjectName("Form1");
    setWindowTitle(QString::fromStdString(Form.Caption));
    // The pointer over the border shows where the window can be resized.
    setMouseTracking(true);
    setAcceptDrops(true);
    // The layout is made for the small text of the classic desktop.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    TitleBar = new TTitleBar(QString::fromStdString(Form.Caption), this);
    ClientArea = new QWidget(this);
    ClientArea->setObjectName("ClientArea");
    FBackground = new TPictureButton(QImage(), ClientArea);
    // The cast makes Bound hand over a QAbstractButton, so that Bind is chosen for that type and
    // not for TPictureButton.
    Bound(Binder, static_cast<QAbstractButton*>(FBackground), Form.Image1);

    auto* pages = new TPageControl(ClientArea);
    Pages = pages;
    Pages->setObjectName("PageControl1");
    Pages->setGeometry(PagesPlace);
    Place(Pages, TAnchor::PagesWidth);
    // The order of these calls is the order of the tabs, which is not that of the sheets' numbers.
    BuildGeneralPage(AddPage(Form.TabSheet1));
    BuildWavPage(AddPage(Form.TabSheet2));
    BuildMp3Page(AddPage(Form.TabSheet3));
    BuildOggPage(AddPage(Form.TabSheet4));
    BuildFlacPage(AddPage(Form.TabSheet7));
    BuildOpusPage(AddPage(Form.TabSheet8));
    BuildM4aPage(AddPage(Form.TabSheet9));
    BuildAboutPage(AddPage(Form.TabSheet5));
    BuildAdvertisementPage(AddPage(Form.TabSheet6));
    // Placed by hand, each page tells its scroll area how much room its controls take.
    for (int i = 0; i < Pages->count(); ++i) {
        auto* scroll = qobject_cast<QScrollArea*>(Pages->widget(i));
        if (scroll == nullptr || scroll->widget()->layout() != nullptr)
            continue;
        // Starts empty and grows to enclose the controls. On the General page it ends at 443
        // across and 337 down, which gives a minimum of 449 by 343: right() and bottom() are the
        // last pixels inside, so five pixels stay free beyond them.
        QRect used;
        for (const QWidget* control : scroll->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            used |= control->geometry();
        scroll->widget()->setMinimumSize(used.right() + 6, used.bottom() + 6);
    }
    // Needs the tabs, so it comes after the pages; the resize below then starts from the minimum
    // width it sets.
    FitWidthToTabs();
    resize(minimumWidth(), DefaultSize.height());
    BuildButtons();
    BuildFileList();
    AddShortcuts();
    // Return presses the focused button, the "Actions" bar's items included, as in a dialog.
    for (QPushButton* button : ClientArea->findChildren<QPushButton*>())
        button->setAutoDefault(true);
    // The corner that resizes the window, as on other desktops' windows.
    auto* grip = new QSizeGrip(ClientArea);
    // PlaceClientParts finds the grip by this name.
    grip->setObjectName("SizeGrip");

    // Dropped files are the window's wherever they land, the text boxes included.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setAcceptDrops(false);
    // The picture fills the client area and would cover its siblings if it were not at the bottom.
    FBackground->lower();
    // setFont and the like send change events while the constructor still runs; until this is set,
    // changeEvent leaves alone the pages and buttons that may not exist yet.
    FBuilt = true;
    PaintInPalette();
    ErrorsWindow = new TErrorsWindow(Form, Binder, this);
    Form.OnToggleMaximized = [this] { ToggleMaximized(); };
    // Kept as a replaceable function. "No" is the default button, so a hasty Return does not stop
    // the job.
    ConfirmCloseDuringJob = [this] {
        return QMessageBox::question(this, QString::fromStdString(Form.Caption),
                                     "A conversion is running. Stop it and close the window?",
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    // Installed on the application because the platform window that eventFilter compares with need
    // not exist before the window is shown.
    qApp->installEventFilter(this);
}

// The form and the application outlive the window, so what they hold of it is taken back here.
TMainWindow::~TMainWindow() {
    Form.OnToggleMaximized = nullptr;
    qApp->removeEventFilter(this);
}

// Each page scrolls inside its tab when the window is lower than the page's controls need.
QWidget* TMainWindow::AddPage(TTabSheet& Sheet) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The page grows with its tab but not below its minimum size; from there on the scroll bars
    // come.
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    scroll->setWidget(page);
    Pages->addTab(scroll, QString());
    Binder.Bind(Pages, scroll, Sheet);
    return page;
}

// Redraws the pictures made in the palette's colours, which do not follow a change of theme by
// themselves, and the maximize button, whose glyph and tip depend on the window's state. It looks
// the buttons up through the binder, so BuildButtons has to have run.
void TMainWindow::PaintInPalette() {
    FBackground->SetPicture(BackgroundPicture(ClientSize, palette().color(QPalette::Window)));
    const QColor pen = palette().color(QPalette::ButtonText);
    const bool maximized = isMaximized();
    Binder.WidgetOf<QToolButton>(Form.JvBitBtn2)->setIcon(WindowGlyph(TWindowGlyph::Minimize, pen));
    auto* maximize = Binder.WidgetOf<QToolButton>(Form.JvBitBtn3);
    maximize->setIcon(WindowGlyph(maximized ? TWindowGlyph::Restore : TWindowGlyph::Maximize, pen));
    maximize->setToolTip(maximized ? "Restore" : "Maximize");
    Binder.WidgetOf<QToolButton>(Form.JvBitBtn4)->setIcon(WindowGlyph(TWindowGlyph::Close, pen));
}

void TMainWindow::ToggleMaximized() {
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

// With more pages than the classic window had, it is never narrower than its tabs need in the font and
// style it has.
void TMainWindow::FitWidthToTabs() {
    // Tabs that need 520 pixels where the page control has 459 add 61 to the least width; narrower
    // tabs add nothing. The cast relies on the constructor having made Pages a TPageControl.
    const int missing = std::max(0, static_cast<TPageControl*>(Pages)->WidthForTabs() - PagesPlace.width());
    setMinimumSize(DefaultSize.width() + missing, LeastHeight);
}

void TMainWindow::changeEvent(QEvent* Event) {
    if (!FBuilt)
        return QWidget::changeEvent(Event);
    // The window state is watched here because the desktop can maximize or restore the window
    // without the button.
    if (Event->type() == QEvent::PaletteChange || Event->type() == QEvent::WindowStateChange)
        PaintInPalette();
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange)
        FitWidthToTabs();
    QWidget::changeEvent(Event);
}

void TMainWindow::showEvent(QShowEvent* Event) {
    // Measured once more, since the font and style may have settled only after the constructor
    // measured the tabs.
    FitWidthToTabs();
    QWidget::showEvent(Event);
}

void TMainWindow::ShowAsRemembered() {
    const QScreen* screen = this->screen();
    // Without a screen this stays invalid, and the remembered place is then used as it is.
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect();
    if (const std::optional<TRect> remembered = Form.RememberedWindowRect) {
        QRect place(remembered->Left, remembered->Top, remembered->Width, remembered->Height);
        if (room.isValid()) {
            // A screen that has become smaller takes the window whole.
            place.setSize(place.size().boundedTo(room.size()).expandedTo(minimumSize()));
            // On a screen from 0 to 1919, a window 800 wide remembered at 1500 moves to 1919 + 1 -
            // 800 = 1120. The max keeps the upper limit from falling below the lower one when the
            // window is wider than the screen; its left edge then stays in view.
            place.moveLeft(std::clamp(place.left(), room.left(),
                                      std::max(room.left(), room.right() + 1 - place.width())));
            place.moveTop(std::clamp(place.top(), room.top(),
                                     std::max(room.top(), room.bottom() + 1 - place.height())));
        }
        // Set before the window is shown, maximized or not, so that restoring a maximized window
        // comes back to this rectangle.
        resize(place.size());
        move(place.topLeft());
    } else if (room.isValid()) {
        // The minimum is applied last and wins on a screen that is too small for it.
        resize(size().boundedTo(room.size()).expandedTo(minimumSize()));
    }
    if (Form.RememberedMaximized)
        showMaximized();
    else
        show();
}

void TMainWindow::BuildButtons() {
    auto* bar = new TActionBar("Actions", ClientArea);
    bar->setGeometry(6, 6, 150, 156);
    // "Add folder" comes last among the bar's items but shows beside "Add files".
    const std::tuple<TMenuItem*, int, const char*> items[] = {
        {&Form.JvXPBar1Items0, 0, "Add files to the list (Ctrl+O)"},
        {&Form.JvXPBar1Items5, 5, "Add every file of a folder and the folders below it (Ctrl+Shift+O)"},
        {&Form.JvXPBar1Items1, 1, "Remove the selected files from the list"},
        {&Form.JvXPBar1Items2, 2, "Convert every file of the list (Ctrl+Return)"},
        {&Form.JvXPBar1Items3, 3, "Remove every file from the list"},
        {&Form.JvXPBar1Items4, 4, "Put a launcher of the software on your desktop and in your menus"},
        {&Form.JvXPBar1Items6, 6, "List every file that failed in the last conversion, with the reason"}};
    for (const auto& [control, index, tip] : items) {
        // The name takes the number from the table, not the position, so "Add folder" is
        // JvXPBar1Items5 although it stands second.
        QPushButton* item = bar->AddItem(QString("JvXPBar1Items%1").arg(index));
        item->setToolTip(tip);
        Binder.Bind(item, *control);
    }

    Placed<QPushButton>(Binder, ClientArea, Form.JvXPButton2, QRect(6, 166, 150, 24));
    Placed<QPushButton>(Binder, ClientArea, Form.JvXPButton3, QRect(6, 194, 150, 24))
        ->setToolTip("Open the online help in your web browser (F1)");
    for (auto [button, top] : {std::pair{&Form.JvXPButton4, 222}, std::pair{&Form.JvXPButton1, 258}}) {
        auto* widget = Placed<QPushButton>(Binder, ClientArea, *button, QRect(6, top, 150, 32));
        QFont font = widget->font();
        font.setBold(true);
        widget->setFont(font);
    }
    Binder.WidgetOf<QWidget>(Form.JvXPButton4)->setToolTip("Convert every file of the list (Ctrl+Return)");
    Binder.WidgetOf<QWidget>(Form.JvXPButton1)->setToolTip("Stop the conversion (Esc)");
    // Keeps its distance from the right edge when the window widens, like the three glyph buttons
    // below.
    Place(Placed<QPushButton>(Binder, ClientArea, Form.Donate, QRect(420, 9, 80, 28)), TAnchor::Right);

    const std::pair<TButton*, const char*> glyphs[] = {
        {&Form.JvBitBtn2, "Minimize"}, {&Form.JvBitBtn3, "Maximize"}, {&Form.JvBitBtn4, "Close"}};
    // Steps of 40 put the buttons at 509, 549 and 589; being 35 wide, they stand five pixels
    // apart.
    int left = 509;
    for (const auto& [button, tip] : glyphs) {
        auto* widget = Placed<QToolButton>(Binder, ClientArea, *button, QRect(left, 4, 35, 35));
        widget->setToolTip(tip);
        widget->setIconSize(QSize(20, 20));
        // A click on one of these does not take the focus from the box or editor the user is in.
        widget->setFocusPolicy(Qt::NoFocus);
        Place(widget, TAnchor::Right);
        left += 40;
    }
    // Clicks the maximize button instead of calling ToggleMaximized, so a double click takes the
    // same way through the model as the button.
    TitleBar->OnDoubleClick = [this] { Binder.WidgetOf<QToolButton>(Form.JvBitBtn3)->click(); };
}

// Positions count from the page's corner. The order in which the controls are made is also the
// order in which the Tab key visits them, so moving a line here changes that too.
void TMainWindow::BuildGeneralPage(QWidget* Page) {
    Placed<QLineEdit>(Binder, Page, Form.OutputFolderEdit, QRect(10, 16, 318, 25));
    Placed<QPushButton>(Binder, Page, Form.Button1, QRect(336, 15, 108, 27));
    RadioGroupBox(Binder, Page, Form.OutputFormatGroup, QRect(10, 56, 180, 150));
    Placed<QCheckBox>(Binder, Page, Form.RemoveConvertedCheckBox, QRect(12, 216, 320, 22));
    Placed<QCheckBox>(Binder, Page, Form.CheckBox8, QRect(206, 62, 238, 22))
        ->setToolTip("Files added with a folder go into the same folders below the output folder");
    auto* existing = Placed<QLabel>(Binder, Page, Form.ExistingOutputsCaption, QRect(206, 94, 238, 18));
    auto* choice = Placed<QComboBox>(Binder, Page, Form.ComboBox7, QRect(206, 114, 140, 26));
    choice->setToolTip("Replace the file, skip the row, or write the new one beside it as \"name (2)\"");
    // As its buddy, the box gets the focus when an access key in the caption is pressed; the other
    // captions of this page are tied to their boxes likewise.
    existing->setBuddy(choice);
    auto* atOnce = Placed<QLabel>(Binder, Page, Form.FilesAtOnceCaption, QRect(206, 150, 84, 18));
    auto* count = Placed<QComboBox>(Binder, Page, Form.FilesAtOnceBox, QRect(206, 170, 70, 26));
    count->setToolTip("How many files are converted at the same time");
    atOnce->setBuddy(count);
    auto* gainCaption = Placed<QLabel>(Binder, Page, Form.ReplayGainCaption, QRect(296, 150, 148, 18));
    auto* gain = Placed<QComboBox>(Binder, Page, Form.ReplayGainBox, QRect(296, 170, 140, 26));
    gain->setToolTip(QString::fromStdString(Form.ReplayGainHint));
    gainCaption->setBuddy(gain);
    auto* name = Placed<QLabel>(Binder, Page, Form.OutputNameCaption, QRect(12, 250, 90, 18));
    auto* pattern = Placed<QLineEdit>(Binder, Page, Form.OutputNameEdit, QRect(106, 246, 338, 25));
    pattern->setToolTip(
        "{name}, or tag fields in braces such as {artist}/{album}/{tracknumber:02} - {title}; "
        "\"/\" makes folders below the output folder");
    name->setBuddy(pattern);
    Placed<QCheckBox>(Binder, Page, Form.CoverFromFolderCheckBox, QRect(12, 280, 320, 22))
        ->setToolTip("A source without a picture gets the cover image of its folder");
    auto* volumeCaption = Placed<QLabel>(Binder, Page, Form.NormalizeCaption, QRect(12, 316, 90, 18));
    auto* volume = Placed<QComboBox>(Binder, Page, Form.NormalizeBox, QRect(106, 312, 140, 26));
    volume->setToolTip(QString::fromStdString(Form.NormalizeHint));
    volumeCaption->setBuddy(volume);
    auto* albumCaption = Placed<QLabel>(Binder, Page, Form.AlbumByCaption, QRect(258, 316, 60, 18));
    auto* album = Placed<QComboBox>(Binder, Page, Form.AlbumByBox, QRect(320, 312, 124, 26));
    album->setToolTip("For the album gains: an album is the files of one folder, or those with the same "
                      "ALBUM and ALBUMARTIST tags");
    albumCaption->setBuddy(album);
}

void TMainWindow::BuildWavPage(QWidget* Page) {
    RadioGroupBox(Binder, Page, Form.BitsGroup, QRect(8, 6, 138, 130));
    RadioGroupBox(Binder, Page, Form.WavChannelsGroup, QRect(154, 6, 138, 106));
    // Two columns, filled downwards one after the other by RadioGroupBox.
    RadioGroupBox(Binder, Page, Form.FrequencyGroup, QRect(154, 118, 292, 142), 2);
    Placed<QComboBox>(Binder, Page, Form.ComboBox1, QRect(8, 148, 138, 26));
}

void TMainWindow::BuildMp3Page(QWidget* Page) {
    QGroupBox* bitrate = GroupBox(Page, QRect(6, 2, 140, 54), "Bitrate");
    // The layout takes the new box over, so it needs no parent here.
    Column(bitrate)->addWidget(Bound(Binder, new QComboBox, Form.ComboBox2));
    QGroupBox* misc = GroupBox(Page, QRect(6, 58, 140, 150), "Misc");
    for (TCheckBox* check :
         {&Form.CheckBox2, &Form.CheckBox3, &Form.CheckBox4, &Form.CheckBox5, &Form.CheckBox6})
        Column(misc)->addWidget(Bound(Binder, new QCheckBox, *check));

    RadioGroupBox(Binder, Page, Form.Mp3ChannelsGroup, QRect(152, 2, 140, 100));
    QGroupBox* rate = GroupBox(Page, QRect(152, 104, 140, 54), "Sample rate");
    Column(rate)->addWidget(Bound(Binder, new QComboBox, Form.ComboBox3));

    // The two grids are separate boxes, so the row numbers given to SpinRow start at 0 in each.
    QGridLayout* quality = GridBox(Page, QRect(298, 2, 150, 80), "Quality");
    SpinRow(Form, Binder, quality, 0, Form.QualityCaption, Form.QualityLabel, Form.SpinButton1);
    SpinRow(Form, Binder, quality, 1, Form.VBRQualityCaption, Form.VBRQualityLabel, Form.SpinButton2);
    QGridLayout* range = GridBox(Page, QRect(298, 84, 150, 80), "VBR birates");
    SpinRow(Form, Binder, range, 0, Form.VBRMinCaption, Form.VBRMinLabel, Form.SpinButton3);
    SpinRow(Form, Binder, range, 1, Form.VBRMaxCaption, Form.VBRMaxLabel, Form.SpinButton4);

    auto* tags = new QGroupBox("Mp3 tags", Page);
    tags->setGeometry(152, 166, 296, 84);
    auto* rows = new QVBoxLayout(tags);
    rows->setContentsMargins(8, 4, 8, 6);
    // Filled before it belongs to the box; addLayout below then makes the group box the parent of
    // its widgets.
    auto* row = new QHBoxLayout;
    row->addWidget(Bound(Binder, new QCheckBox, Form.CheckBox7));
    row->addStretch();
    row->addWidget(Bound(Binder, new QPushButton, Form.Button2));
    rows->addLayout(row);
    auto* version = new QHBoxLayout;
    auto* caption = Bound(Binder, new QLabel, Form.Id3v2VersionCaption);
    auto* box = Bound(Binder, new QComboBox, Form.Id3v2VersionBox);
    caption->setBuddy(box);
    version->addWidget(caption);
    version->addStretch();
    version->addWidget(box);
    rows->addLayout(version);
}

void TMainWindow::BuildOggPage(QWidget* Page) {
    auto* compression = new QGroupBox("Compression modifier", Page);
    compression->setGeometry(6, 4, 442, 76);
    auto* row = new QHBoxLayout(compression);
    row->setContentsMargins(10, 4, 10, 6);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setTickPosition(QSlider::TicksBelow);
    row->addWidget(Bound(Binder, new QLabel, Form.SizeCaption));
    // The stretch gives the slider the width that the captions and the number leave.
    row->addWidget(Bound(Binder, slider, Form.JvTrackBar1), 1);
    row->addWidget(Bound(Binder, new QLabel, Form.QualityEndCaption));
    // The slider's position as a number, which its ends alone do not tell.
    auto* position = new QLabel;
    position->setObjectName("CompressionValue");
    // Room for three digits is kept from the start, so the slider does not change its length when
    // the number goes from 9 to 10.
    position->setMinimumWidth(position->fontMetrics().horizontalAdvance("100") + 8);
    position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The same track bar control is bound a second time, to a label beside its slider.
    Binder.Bind(position, Form.JvTrackBar1);
    row->addWidget(position);

    QGridLayout* bitrate = GridBox(Page, QRect(6, 86, 262, 116), "Bitrate");
    const std::pair<const char*, TComboBox*> boxes[] = {{"Desired nominal", &Form.ComboBox5},
                                                        {"Desired maximum", &Form.ComboBox4},
                                                        {"Minimum Bitrate", &Form.ComboBox6}};
    int line = 0;
    for (const auto& [caption, box] : boxes) {
        bitrate->addWidget(new QLabel(caption), line, 0);
        // The row is counted on here, after both widgets of the line have used it.
        bitrate->addWidget(Bound(Binder, new QComboBox, *box), line++, 1);
    }
    RadioGroupBox(Binder, Page, Form.OggChannelsGroup, QRect(276, 86, 172, 106));
}

void TMainWindow::BuildFlacPage(QWidget* Page) {
    QGridLayout* level = GridBox(Page, QRect(6, 4, 262, 80), "Compression");
    auto* caption = Bound(Binder, new QLabel, Form.FlacLevelCaption);
    auto* box = Bound(Binder, new QComboBox, Form.FlacLevelBox);
    caption->setBuddy(box);
    level->addWidget(caption, 0, 0);
    level->addWidget(box, 0, 1);
    // Spans both columns, below the caption and its box.
    level->addWidget(Bound(Binder, new QLabel, Form.FlacLevelFastCaption), 1, 0, 1, 2);
}

// Shared by the Opus and M4A pages. Widest is the text for which the value's label keeps room, so
// the slider's length stays the same while the number changes; a higher limit needs a longer text
// here.
void TMainWindow::BitrateBox(QWidget* Page, TTrackBar& Slider, TLabel& Value, const char* Widest) {
    auto* bitrate = new QGroupBox("Bitrate", Page);
    bitrate->setGeometry(6, 4, 442, 76);
    auto* row = new QHBoxLayout(bitrate);
    row->setContentsMargins(10, 4, 10, 6);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setTickPosition(QSlider::TicksBelow);
    row->addWidget(Bound(Binder, slider, Slider), 1);
    auto* value = Bound(Binder, new QLabel, Value);
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(Widest) + 8);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value);
}

void TMainWindow::BuildOpusPage(QWidget* Page) {
    BitrateBox(Page, Form.OpusBitrateTrackBar, Form.OpusBitrateLabel, "510 kbit/s");
    RadioGroupBox(Binder, Page, Form.OpusModeGroup, QRect(6, 86, 172, 106));
    RadioGroupBox(Binder, Page, Form.OpusChannelsGroup, QRect(184, 86, 172, 106));
}

void TMainWindow::BuildM4aPage(QWidget* Page) {
    BitrateBox(Page, Form.M4aBitrateTrackBar, Form.M4aBitrateLabel, "320 kbit/s");
    RadioGroupBox(Binder, Page, Form.M4aChannelsGroup, QRect(6, 86, 172, 106));
}

void TMainWindow::BuildAboutPage(QWidget* Page) {
    auto* picture = new QLabel(Page);
    picture->setGeometry(12, 14, 112, 112);
    // Drawn at the label's own size, so it is neither scaled nor cut.
    picture->setPixmap(AboutPicture(QSize(112, 112)));
    auto* text = Placed<QLabel>(Binder, Page, Form.AboutText, QRect(136, 12, 308, 180));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* link = new QLabel(Page);
    link->setGeometry(136, 200, 308, 40);
    link->setWordWrap(true);
    Binder.Bind(link, Form.JvLinkLabel1);
}

void TMainWindow::BuildAdvertisementPage(QWidget* Page) {
    // Having a layout, this page is passed over by the constructor's loop that measures pages
    // placed by hand.
    auto* layout = new QVBoxLayout(Page);
    auto* text = new QLabel;
    // The local page is shown as the rich text it is; nothing is fetched from the network for it.
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Bound once inside the scroll area, which shows what it is given.
    scroll->setWidget(text);
    Binder.Bind(text, Form.AdvertisementText);
    layout->addWidget(scroll, 1);
    auto* link = new QLabel;
    Binder.Bind(link, Form.AdvertisementLink);
    layout->addWidget(link);
}

void TMainWindow::BuildFileList() {
    auto* plus = Placed<QPushButton>(Binder, ClientArea, Form.JvXPButton5, QRect(12, 322, 28, 24));
    plus->setToolTip("Move the selected file up the list");
    // The button is no child of the group box, so it needs an anchor of its own to move up with
    // the box when the pages become lower.
    Place(plus, TAnchor::UnderPages);
    auto* group = new QGroupBox("Files to convert", ClientArea);
    group->setGeometry(6, 350, 617, 163);
    Place(group, TAnchor::BelowPages);
    Placed<QPushButton>(Binder, group, Form.JvXPButton6, QRect(6, 22, 28, 24))
        ->setToolTip("Move the selected file down the list");
    FileList = new TFileListWidget(Form.ListView1, Binder, group);
    FileList->setGeometry(40, 20, 570, 112);
    // This geometry counts from the group box, which BelowPages widens and heightens by the same
    // amounts, so the margins stay: 617 - 40 - 570 leaves 7 pixels at the right at each size.
    Place(FileList, TAnchor::WidthAndHeight);
    // While a job runs there is no answer, and the header keeps the arrow it has.
    FileList->SortState = [this]() -> std::optional<std::pair<int, bool>> {
        if (Form.JobRunning())
            return std::nullopt;
        return std::pair{static_cast<int>(Form.SortColumn), Form.SortAscending};
    };
    StatusLine = new TJobStatusLine(Form, Binder, group);
    StatusLine->setGeometry(42, 134, 566, 24);
    Place(StatusLine, TAnchor::BottomAndWidth);
    StatusLine->OnProgress = [this](std::optional<double> Fraction) { FDesktop.ShowProgress(Fraction); };
    // The summary also stands in the status line, so the desktop's notice is left for a user who
    // is in another window.
    StatusLine->OnJobEnded = [this](const QString& Summary) {
        if (!isActiveWindow())
            FDesktop.Notify("Conversion finished", Summary);
    };

    // The order of the items is the order in the menu. The actions start without a text and are
    // bound to their items at once.
    auto* popup = new QMenu(this);
    for (TMenuItem* item : {&Form.Addfile1, &Form.Addfolder1, &Form.Editoutputname1, &Form.Remove1,
                            &Form.Removeall1, &Form.Opencontainingfolder1})
        Binder.Bind(popup->addAction(QString()), *item);
    FileList->SetPopupMenu(popup);
}

void TMainWindow::AddShortcuts() {
    // The keys press the widget of a button and do not call the model, so a disabled button also
    // blocks its shortcut. The lambda keeps a reference to Button, which has to be a control of
    // the form and not a temporary.
    const auto press = [this](const QKeySequence& Keys, const TButton& Button) {
        auto* shortcut = new QShortcut(Keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, &Button] { PressButton(Button); });
    };
    press(QKeySequence::Open, Form.JvXPBar1Items0);
    press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), Form.JvXPBar1Items5);
    press(QKeySequence(Qt::CTRL | Qt::Key_Return), Form.JvXPButton4);
    // Qt tells the Enter key of the number pad from Return, so both are registered.
    press(QKeySequence(Qt::CTRL | Qt::Key_Enter), Form.JvXPButton4);
    press(QKeySequence::HelpContents, Form.JvXPButton3);
}

// Does nothing for a control without a widget or with a disabled one. As the job locks "Convert"
// while it runs, Ctrl+Return cannot start a second one.
void TMainWindow::PressButton(const TButton& Button) {
    auto* widget = Binder.WidgetOf<QAbstractButton>(Button);
    if (widget != nullptr && widget->isEnabled())
        widget->click();
}

// Escape stops a running job; otherwise, and in the Name's editor, it is left to what has the focus.
bool TMainWindow::EscapeAborts() const {
    // The Name's editor is a child of the list's viewport, so focus inside the viewport means a
    // name is being edited. The list itself having the focus does not count, nor does no focus at
    // all.
    const QWidget* focus = QApplication::focusWidget();
    return Form.JobRunning() && !(focus != nullptr && FileList->viewport()->isAncestorOf(focus));
}

// Records the geometry of this moment as the one for the default size, so setGeometry has to come
// first. The pointer is kept, so the widget has to live as long as the window.
void TMainWindow::Place(QWidget* Widget, TAnchor Anchor) {
    FPlacements.push_back({Widget, Widget->geometry(), Anchor});
}

// The parts keep their places of the default size; what the window has more goes to the page control's
// width and to the file list.
void TMainWindow::PlaceClientParts() {
    // A higher window gives its surplus to the file list; a lower one takes the loss from the
    // pages, down to PagesGiveUp. 60 pixels more make taller 60 and lower 0. A loss of 40, if
    // PagesGiveUp allows it, makes lower -40 and taller 0: the pages shrink by 40, and the list's
    // box moves up by 40 at its full height.
    const int wider = std::max(0, ClientArea->width() - ClientSize.width());
    const int height = ClientArea->height() - ClientSize.height();
    const int taller = std::max(0, height);
    const int lower = std::clamp(height, -PagesGiveUp, 0);
    for (const TPlacement& placement : FPlacements) {
        // Worked out from the recorded geometry and not from the present one, so many small
        // resizes do not add up to a drift.
        QRect where = placement.AtDefaultSize;
        switch (placement.Anchor) {
        case TAnchor::Right:
            where.translate(wider, 0);
            break;
        case TAnchor::Width:
            where.adjust(0, 0, wider, 0);
            break;
        case TAnchor::WidthAndHeight:
            where.adjust(0, 0, wider, taller);
            break;
        case TAnchor::BottomAndWidth:
            where.adjust(0, taller, wider, taller);
            break;
        case TAnchor::PagesWidth:
            where.adjust(0, 0, wider, lower);
            break;
        case TAnchor::UnderPages:
            where.translate(0, lower);
            break;
        case TAnchor::BelowPages:
            where.adjust(0, lower, wider, lower + taller);
            break;
        }
        placement.Widget->setGeometry(where);
    }
    if (auto* grip = ClientArea->findChild<QSizeGrip*>("SizeGrip")) {
        const QSize size = grip->sizeHint();
        grip->setGeometry(
            QRect(QPoint(ClientArea->width() - size.width(), ClientArea->height() - size.height()), size));
        // Kept above the widgets that reach into the corner, which would otherwise take its mouse
        // presses.
        grip->raise();
    }
}

bool TMainWindow::eventFilter(QObject* Watched, QEvent* Event) {
    // Key presses reach the window's own platform window before any of its widgets, once each.
    if (Event->type() == QEvent::KeyPress && Watched == windowHandle()) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        // The form hears of each key press, with the one fact it is told: whether the key was
        // Delete. This comes before the Escape test, so Escape is reported too.
        Binder.Run([&] { Form.FormKeyDown(key->key() == Qt::Key_Delete); });
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && EscapeAborts()) {
            PressButton(Form.JvXPButton1);
            // Ends the key press here, so the focused widget does not act on the same Escape.
            // Other keys go on to the base class.
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

namespace {

// Leaves out links that are no local files. An empty list, also for missing data, makes the drag
// handlers below turn the drag down.
std::vector<std::string> LocalFiles(const QMimeData* Data) {
    std::vector<std::string> files;
    if (Data != nullptr)
        for (const QUrl& url : Data->urls())
            if (url.isLocalFile())
                files.push_back(url.toLocalFile().toStdString());
    return files;
}

} // namespace

void TMainWindow::dragEnterEvent(QDragEnterEvent* Event) {
    if (Form.AcceptsDroppedFiles && !LocalFiles(Event->mimeData()).empty())
        Event->acceptProposedAction();
}

void TMainWindow::dragMoveEvent(QDragMoveEvent* Event) {
    // Tested again on each move, so a change of AcceptsDroppedFiles during the drag takes effect
    // before the drop.
    if (Form.AcceptsDroppedFiles && !LocalFiles(Event->mimeData()).empty())
        Event->acceptProposedAction();
}

void TMainWindow::dropEvent(QDropEvent* Event) {
    // Copied out now, because the event's data does not last beyond the drop; the queued call
    // carries its own copy of the list.
    const std::vector<std::string> files = LocalFiles(Event->mimeData());
    if (!Form.AcceptsDroppedFiles || files.empty())
        return;
    Event->acceptProposedAction();
    // Taken once the drag is over, so that a message about the files does not hold up the program they
    // were dragged from.
    QMetaObject::invokeMethod(
        this, [this, files] { Binder.Run([&] { Form.WMDropFiles(files); }); }, Qt::QueuedConnection);
}

void TMainWindow::closeEvent(QCloseEvent* Event) {
    // The program ends with the window: a running job is stopped as Abort stops it, once the user agreed.
    if (Form.JobRunning()) {
        // Without a question to ask, the job is stopped as if the user had agreed. A refusal
        // ignores the event, and the window and the job go on.
        if (ConfirmCloseDuringJob && !ConfirmCloseDuringJob()) {
            Event->ignore();
            return;
        }
        Binder.Run([this] { Form.JvXPButton1Click(); });
    }
    // A maximized window's geometry is the whole screen; the normal one is stored instead, so that
    // restoring it in the next session has a size to return to.
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    Binder.Run([&] {
        Form.StoreWindowPlacement({normal.x(), normal.y(), normal.width(), normal.height()}, isMaximized());
    });
    Event->accept();
}

// The title bar and the client area cover the rest, so what remains visible of this colour is the
// border.
void TMainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x3d, 0x1a, 0x5c));
}

void TMainWindow::resizeEvent(QResizeEvent* Event) {
    TitleBar->setGeometry(Border, Border, width() - 2 * Border, TitleHeight);
    // Set before the background and PlaceClientParts, which both read the client area's new size.
    ClientArea->setGeometry(Border, Border + TitleHeight, width() - 2 * Border,
                            height() - 2 * Border - TitleHeight);
    FBackground->setGeometry(ClientArea->rect());
    PlaceClientParts();
    QWidget::resizeEvent(Event);
}

Qt::Edges TMainWindow::EdgesAt(const QPoint& Point) const {
    // Near a corner the border resizes both ways.
    constexpr int corner = 16;
    Qt::Edges edges;
    // Points inside the border strip are the ones that resize. On the left border, 10 pixels below
    // the top gives left and top together, while 30 pixels below gives left alone.
    const bool onBorder = !QRect(Border, Border, width() - 2 * Border, height() - 2 * Border).contains(Point);
    if (!onBorder)
        return edges;
    if (Point.x() < corner)
        edges |= Qt::LeftEdge;
    if (Point.x() >= width() - corner)
        edges |= Qt::RightEdge;
    if (Point.y() < corner)
        edges |= Qt::TopEdge;
    if (Point.y() >= height() - corner)
        edges |= Qt::BottomEdge;
    return edges;
}

void TMainWindow::mousePressEvent(QMouseEvent* Event) {
    // A maximized window has no edges to drag, so the press goes to the base class.
    const Qt::Edges edges = isMaximized() ? Qt::Edges() : EdgesAt(Event->position().toPoint());
    if (Event->button() != Qt::LeftButton || edges == Qt::Edges())
        return QWidget::mousePressEvent(Event);
    // The desktop resizes the window itself where it can; else the window follows the pointer here.
    if (windowHandle() != nullptr && windowHandle()->startSystemResize(edges))
        return;
    // Edges being set here is what tells mouseMoveEvent that a resize is under way; the release
    // clears them. The start point and geometry stay fixed for the whole drag.
    FResizeEdges = edges;
    FResizeStart = Event->globalPosition().toPoint();
    FResizeGeometry = geometry();
}

void TMainWindow::mouseMoveEvent(QMouseEvent* Event) {
    // No resize is under way, so the move merely chooses the cursor for the border below the
    // pointer.
    if (FResizeEdges == Qt::Edges()) {
        const Qt::Edges edges = isMaximized() ? Qt::Edges() : EdgesAt(Event->position().toPoint());
        // Top left and bottom right share the falling diagonal; the other two corners use the
        // rising one.
        const bool diagonal =
            edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        if (edges == Qt::Edges())
            unsetCursor();
        else if (edges == Qt::LeftEdge || edges == Qt::RightEdge)
            setCursor(Qt::SizeHorCursor);
        else if (edges == Qt::TopEdge || edges == Qt::BottomEdge)
            setCursor(Qt::SizeVerCursor);
        else
            setCursor(diagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        return QWidget::mouseMoveEvent(Event);
    }
    // Measured on the screen and from the start of the drag: dragging the left or top edge moves
    // the window itself, which would shift positions taken inside it.
    const QPoint moved = Event->globalPosition().toPoint() - FResizeStart;
    QRect where = FResizeGeometry;
    const QSize least = minimumSize();
    // The opposite edge stays where it is, and the dragged one stops at the least size: with
    // right() at 899 and a least width of 640, the left edge goes no further than 899 + 1 - 640 =
    // 260. The one comes from right() and bottom() being the last pixels inside.
    if (FResizeEdges & Qt::LeftEdge)
        where.setLeft(std::min(where.left() + moved.x(), where.right() + 1 - least.width()));
    if (FResizeEdges & Qt::RightEdge)
        where.setRight(std::max(where.right() + moved.x(), where.left() + least.width() - 1));
    if (FResizeEdges & Qt::TopEdge)
        where.setTop(std::min(where.top() + moved.y(), where.bottom() + 1 - least.height()));
    if (FResizeEdges & Qt::BottomEdge)
        where.setBottom(std::max(where.bottom() + moved.y(), where.top() + least.height() - 1));
    setGeometry(where);
}

void TMainWindow::mouseReleaseEvent(QMouseEvent* Event) {
    // Harmless after a resize done by the desktop, for which no edges were stored.
    FResizeEdges = Qt::Edges();
    QWidget::mouseReleaseEvent(Event);
}
