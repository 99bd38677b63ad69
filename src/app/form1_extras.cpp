// Start-up, the settings file (the output folder and the General options' choices), the window's own buttons
// and background, the desktop entry, the links to the maker's site, the "About" page and the advertisement
// page. A program run from its own folder keeps its files there; an installed one (its data folder
// PREFIX/share/quillaphonetix beside its PREFIX/bin) keeps the settings in the user's configuration folder
// and writes into the home folder.
#include "app/form1.h"
#include "app/settings_file.h"
#include "app/settings_keys.h"
#include "platform/exceptions.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

constexpr const char* DesktopEntryName = "Quillaphonetix.desktop";
constexpr const char* AdvertisementPage = "/pub3.php";
constexpr const char* IconName = "quillaphonetix";
constexpr TRect RestoredWindow{0, 0, 650, 560};

std::string Environment(const char* Name) {
    const char* value = std::getenv(Name);
    return value == nullptr ? std::string() : std::string(value);
}

// The installed program's data folder, empty for a program run from its own folder.
std::string InstalledDataFolder(const std::string& ProgramFolder) {
    namespace fs = std::filesystem;
    const fs::path program(ProgramFolder);
    if (program.filename() != "bin")
        return {};
    const fs::path data = program.parent_path() / "share" / "quillaphonetix";
    std::error_code error;
    return fs::is_directory(data, error) ? data.string() : std::string();
}

// Where an installed program keeps its settings: the user's configuration folder.
std::string UserSettingsFolder() {
    std::string base = Environment("XDG_CONFIG_HOME");
    if (base.empty() || base.front() != '/')
        base = Environment("HOME") + "/.config";
    return base + "/quillaphonetix";
}

// Without a browser the user still gets the address.
void OpenPage(TPlatformServices& Services, const std::string& Address) {
    if (!Services.OpenAddress(Address))
        Services.ShowMessage(TPlatformServices::NoBrowserMessage(Address));
}

} // namespace

void TForm1::BindExtras() {
    Button1.OnClick = [this] { Button1Click(); };
    JvBitBtn2.OnClick = [this] { JvBitBtn2Click(); };
    JvBitBtn3.OnClick = [this] { JvBitBtn3Click(); };
    JvBitBtn4.OnClick = [this] { JvBitBtn4Click(); };
    Image1.OnClick = [this] { Image1Click(); };
    JvXPBar1Items4.OnClick = [this] { JvXPBar1Items4Click(); };
    JvXPButton2.OnClick = [this] { JvXPButton2Click(); };
    JvXPButton3.OnClick = [this] { JvXPButton3Click(); };
    Donate.OnClick = [this] { DonateClick(); };
    JvLinkLabel1.OnClick = [this] { JvLinkLabel1LinkClick(); };
    TabSheet6.OnShow = [this] { TabSheet6Show(); };
    CheckBox8.OnClick = [this] { CheckBox8Click(); };
    ComboBox7.OnSelect = [this] { ComboBox7Select(); };
    AdvertisementLink.OnClick = [this] { OpenPage(Services, SiteAddress + AdvertisementPage); };
    JvXPBar1Items6.OnClick = [this] { ShowErrorsClick(); };
    ShowErrorsLink.OnClick = [this] { ShowErrorsClick(); };
    OpenOutputFolderButton.OnClick = [this] { OpenOutputFolderClick(); };
    Opencontainingfolder1.OnClick = [this] { Opencontainingfolder1Click(); };
    ErrorsWindow.SetCaption("Errors of the last conversion");
    ErrorsWindow.SetVisible(false);
    // Shown once a job has ended, and the line's link once a row has failed or warned.
    OpenOutputFolderButton.SetVisible(false);
    ShowErrorsLink.SetVisible(false);
    Opencontainingfolder1.SetEnabled(false);

    AboutText.SetCaption("Quillaphonetix converter for audio files, version 1.01.\n\n"
                         "It converts WAV (PCM, IMA and Microsoft ADPCM, MP3 in WAV), MP3, Ogg Vorbis, FLAC "
                         "and Opus files into WAV, MP3, Ogg Vorbis, FLAC or Opus files, one after another "
                         "into one folder, with the options of each format and the files' tags.\n\n"
                         "Written by the Quillaphonetix developers.");
    // The text between <link> and </link> is the link.
    JvLinkLabel1.SetCaption("Visit the <link>Quillaphonetix</link> web page for news and new versions.");
    // The advertisement page shows nothing until it is first brought to the front.
    AdvertisementText.SetVisible(false);
    AdvertisementLink.SetVisible(false);
}

std::string TForm1::SettingsFileName() const {
    if (InstalledDataFolder(ProgramFolder).empty())
        return ProgramFolder + "/para.ini";
    return UserSettingsFolder() + "/para.ini";
}

void TForm1::FormCreate() {
    AcceptsDroppedFiles = true;
    RememberSettings();
    // What start-up puts into the controls is what the file holds or the defaults: nothing to write back.
    const bool loading = std::exchange(FLoadingSettings, true);
    const std::string settings = SettingsFileName();
    std::error_code error;
    // A file that cannot even be looked at is read all the same, so that its error is shown.
    if (std::filesystem::exists(settings, error) || error) {
        try {
            const std::string text = LoadFileText(settings);
            OutputFolderEdit.SetText(ReadTagValue(text, SettingsKeys::OutputFolder));
            const std::string site = ReadTagValue(text, SettingsKeys::Site);
            if (!site.empty())
                SiteAddress = site;
            CheckBox8.SetChecked(ReadTagValue(text, SettingsKeys::KeepTree) == "1");
            const int32_t existing =
                PositionOfName(ExistingOutputItems(), ReadTagValue(text, SettingsKeys::ExistingOutputs));
            if (existing >= 0)
                ComboBox7.SetItemIndex(existing);
            LoadFormatSettings(text);
            LoadRememberedSettings(text);
        } catch (const std::exception& E) {
            Services.ShowMessage(E.what());
        }
    }
    if (OutputFolderEdit.Text().empty()) {
        // An installed program's folder is no place for the user's files.
        const std::string home = Environment("HOME");
        const bool installed = !InstalledDataFolder(ProgramFolder).empty();
        OutputFolderEdit.SetText((installed && !home.empty() ? home : ProgramFolder) + "/");
    }
    FLoadingSettings = loading;
}

void TForm1::Button1Click() {
    const std::optional<std::string> folder = Services.BrowseForFolder(OutputFolderEdit.Text());
    if (!folder || folder->empty())
        return;
    OutputFolderEdit.SetText(*folder);
    // The box keeps the new folder even when it cannot be stored: it is used until the program ends.
    StoreSetting(SettingsKeys::OutputFolder, OutputFolderEdit.Text());
}

void TForm1::StoreSetting(const std::string& Key, const std::string& Value) {
    try {
        const std::string settings = SettingsFileName();
        if (settings != ProgramFolder + "/para.ini") {
            // The user's configuration folder may not exist yet; a failure shows when the file is written.
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(settings).parent_path(), ignored);
        }
        WriteTagValue(settings, Key, true, Value);
    } catch (const std::exception& E) {
        Services.ShowMessage(E.what());
    }
}

void TForm1::CheckBox8Click() {
    StoreSetting(SettingsKeys::KeepTree, CheckBox8.Checked() ? "1" : "0");
}

void TForm1::ComboBox7Select() {
    const int32_t item = ComboBox7.ItemIndex();
    if (item >= 0 && static_cast<size_t>(item) < ExistingOutputItems().size())
        StoreSetting(SettingsKeys::ExistingOutputs, ExistingOutputItems()[static_cast<size_t>(item)].Name);
}

void TForm1::JvBitBtn2Click() {
    Services.Minimize();
}

void TForm1::JvBitBtn3Click() {
    if (OnToggleMaximized) {
        OnToggleMaximized();
        return;
    }
    const TRect window = Services.WindowRect();
    const TRect screen = Services.ScreenRect();
    if (window.Left == 0 && window.Top == 0 && window.Height != screen.Height && window.Width != screen.Width)
        Services.SetWindowRect({0, 0, screen.Width, screen.Height});
    else
        Services.SetWindowRect(RestoredWindow);
}

void TForm1::JvBitBtn4Click() {
    Services.CloseMainWindow();
}

// Brings back a window dragged (mostly) off the screen.
void TForm1::Image1Click() {
    TRect window = Services.WindowRect();
    const TRect before = window;
    if (window.Top < window.Height + 150 && window.Left < -150) {
        window.Top = 0;
        window.Left = 0;
    }
    if (window.Top > 360)
        window.Top = 0;
    if (window.Left < 0)
        window.Left = 0;
    if (window.Left != before.Left || window.Top != before.Top)
        Services.SetWindowRect(window);
}

void TForm1::JvXPBar1Items4Click() {
    try {
        const std::string desktop = Services.DesktopFolder();
        if (desktop.empty())
            throw EFCreateError(DesktopEntryName, SystemErrorText(ENOENT));
        const std::string entry = desktop + "/" + DesktopEntryName;
        std::error_code error;
        std::filesystem::create_directories(desktop, error);
        if (error)
            throw EFCreateError(entry, error.message());
        // The themed icon the install puts in place, or the icon file beside a program run from its folder.
        const std::string iconFile = ProgramFolder + "/" + IconName + ".svg";
        const bool besideProgram = std::filesystem::is_regular_file(iconFile, error);
        const std::string icon = besideProgram ? iconFile : IconName;
        WriteDesktopEntry(entry, ProgramExecutablePath(), ProgramFolder, icon);
        if (!ApplicationsFolder.empty()) {
            const std::string menuEntry = ApplicationsFolder + "/" + DesktopEntryName;
            std::filesystem::create_directories(ApplicationsFolder, error);
            if (error)
                throw EFCreateError(menuEntry, error.message());
            WriteDesktopEntry(menuEntry, ProgramExecutablePath(), ProgramFolder, icon);
        }
    } catch (const std::exception& E) {
        Services.ShowMessage(E.what());
        return;
    }
    Services.ShowMessage("A shortcut of the software has been added to  \r\n your  desktop using the current "
                         "software location");
}

void TForm1::JvXPButton2Click() {
    OpenPage(Services, SiteAddress);
}
void TForm1::JvXPButton3Click() {
    OpenPage(Services, SiteAddress + "/quillaphonetix_help.html");
}
void TForm1::DonateClick() {
    OpenPage(Services, SiteAddress + "/donate.html");
}
void TForm1::JvLinkLabel1LinkClick() {
    OpenPage(Services, SiteAddress + "/");
}

bool TForm1::GetLocalAddress(std::string& HostName, std::string& Address) {
    std::array<char, 101> name{};
    if (::gethostname(name.data(), name.size()) != 0)
        return false;
    // A name that fills the buffer is not terminated.
    name.back() = '\0';
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.data(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&address->sin_addr.s_addr);
    Address = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) +
              "." + std::to_string(bytes[3]);
    ::freeaddrinfo(found);
    HostName = name.data();
    return true;
}

// No web engine runs here: without a network address the page shows the local "b.htm" as rich text (a plain
// empty page when there is none), otherwise a link that opens the site's page in the desktop's browser.
void TForm1::TabSheet6Show() {
    std::string host;
    std::string address;
    if (!LocalAddressLookup || !LocalAddressLookup(host, address))
        return;
    if (address == "127.0.0.1") {
        const std::string installed = InstalledDataFolder(ProgramFolder);
        try {
            AdvertisementText.SetCaption(
                LoadFileText((installed.empty() ? ProgramFolder : installed) + "/b.htm"));
        } catch (const std::exception&) {
            AdvertisementText.SetCaption("");
        }
        AdvertisementText.SetVisible(true);
        AdvertisementLink.SetVisible(false);
    } else {
        AdvertisementLink.SetCaption(SiteAddress + AdvertisementPage);
        AdvertisementLink.SetVisible(true);
        AdvertisementText.SetVisible(false);
    }
}
