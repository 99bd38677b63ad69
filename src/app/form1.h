// TForm1, the main window's model: it owns the pipeline components and every control of the window, runs the
// conversion job and its routes, and holds the file list, the option pages and the window's extras. The class
// is split over several files by concern: form1.cpp (creation), form1_job.cpp (job, wait, handlers),
// form1_route.cpp (the selected target and the settings a route reads; the route itself is a
// TConversionEngine's), form1_row_tags.cpp (the tag and comments
// a row gives its target), form1_file_list.cpp, form1_option_pages.cpp and form1_extras.cpp (start-up,
// settings file, window buttons, links, pages). The targets themselves are the table in target_kinds.
#pragma once

#include "app/album_gains.h"
#include "app/commit_queue.h"
#include "app/controls.h"
#include "app/conversion_engine.h"
#include "app/list_view.h"
#include "app/option_items.h"
#include "app/output_paths.h"
#include "app/platform_services.h"
#include "app/route_plan.h"
#include "app/row_route.h"
#include "app/row_tags.h"
#include "app/tag_values.h"
#include "app/target_kinds.h"
#include "platform/component.h"
#include "platform/streams.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TAudioInput;
class TAudioFileIn;
class TWaveIn;
class TVorbisIn;
class TMP3ToWav;
class TRateConverter;
class TSampleConverter;
class TMSConverter;
class TWaveOut;
class TMP3Out;
class TVorbisOut;
class TFLACIn;
class TFLACOut;
class TOpusIn;
class TFFmpegIn;
class TM4AOut;
class TOpusOut;
class TForm2;

class TForm1 : public TComponent {
public:
    // Creates the components with their settings (a missing codec library raises its message here) and
    // the controls with their defaults. Services stays the caller's.
    explicit TForm1(TPlatformServices& AServices, TComponent* AOwner = nullptr);
    // Stops a running job as Abort does and waits for the components before they go.
    ~TForm1() override;

    TPlatformServices& Services;
    const std::string Caption = "Quillaphonetix converter for audio files version 1.01";
    // The tag window, created after the main window (nothing until then).
    TForm2* Form2 = nullptr;
    // The folder of the program's executable, with no trailing separator; the settings file and "b.htm"
    // live there. Set by the program entry before FormCreate.
    std::string ProgramFolder;
    // Where the maker's site lives; an optional <site> element of the settings file replaces it.
    std::string SiteAddress = "https://quillaphonetix.example.org";

    // ---- pipeline components: the first engine's, which the option pages set ----
    TWaveIn* WaveIn1 = nullptr;
    TVorbisIn* VorbisIn1 = nullptr;
    TMP3ToWav* MP3ToWav1 = nullptr;
    TRateConverter* RateConverter1 = nullptr;
    TSampleConverter* SampleConverter1 = nullptr;
    TSampleConverter* SampleConverter2 = nullptr;
    TMSConverter* MSConverter1 = nullptr;
    TWaveOut* WaveOut1 = nullptr;
    TMP3Out* MP3Out1 = nullptr;
    TVorbisOut* VorbisOut1 = nullptr;
    TFLACIn* FLACIn1 = nullptr;
    TOpusIn* OpusIn1 = nullptr;
    TFFmpegIn* FFmpegIn1 = nullptr;
    TFLACOut* FLACOut1 = nullptr;
    TOpusOut* OpusOut1 = nullptr;
    TM4AOut* M4AOut1 = nullptr;

    // ---- job state ----
    // The row whose route started last, and its file: what a target's row preparation reads.
    int32_t CurrentRow = 0;
    std::string CurrentSourcePath;
    bool AbortRequested = false;
    // The engines that convert the rows, the first made with the window; a job with "Files at once" above
    // one adds the others, each with the first one's settings.
    TConversionEngine& Engine(size_t Index = 0) const { return *FEngines.at(Index); }
    size_t EngineCount() const { return FEngines.size(); }
    // At least Count engines, those beyond the first given its components' settings. Between runs only.
    void PrepareEngines(size_t Count);
    // The most bytes a route's staging holds in memory before it goes on in a temporary file.
    int64_t StagingMemoryBound = TStagingStream::DefaultMemoryBound;
    bool JobRunning() const { return FJobRunning; }
    // The wait between files returns as soon as the components are idle instead of after whole 50 ms
    // pauses (for front ends without a window to keep drawn).
    bool WakeOnCompletion = false;
    // A source whose decoder skipped damaged frames fails its row instead of ending done with a warning.
    bool FailOnDamage = false;

    // ---- the page control ----
    TTabSheet TabSheet1{"General options"};
    TTabSheet TabSheet2{"Wav settings"};
    TTabSheet TabSheet3{"Mp3 settings"};
    TTabSheet TabSheet4{"Ogg settings"};
    TTabSheet TabSheet5{"About"};
    TTabSheet TabSheet6{" Online  Advertissement "};
    TTabSheet TabSheet7{"Flac settings"};
    TTabSheet TabSheet8{"Opus settings"};
    TTabSheet TabSheet9{"M4a settings"};
    // The pages of settings, locked while rows convert; a target's page is listed here with it.
    std::vector<TTabSheet*> SettingsPages() {
        return {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet4, &TabSheet7, &TabSheet8, &TabSheet9};
    }

    // "General options"
    TEdit OutputFolderEdit;
    TButton Button1{"Output Folder"};
    TRadioGroup OutputFormatGroup{"Output format"};
    // One button per target of the table, in its order, the first checked; the program's own by name too.
    const std::vector<std::unique_ptr<TRadioButton>> OutputFormatRadios = MakeFormatRadios(OutputFormatGroup);
    TRadioButton& WavFormatRadio = FormatRadio("wav");
    TRadioButton& Mp3FormatRadio = FormatRadio("mp3");
    TRadioButton& OggFormatRadio = FormatRadio("ogg");
    TRadioButton& FlacFormatRadio = FormatRadio("flac");
    TRadioButton& OpusFormatRadio = FormatRadio("opus");
    TRadioButton& M4aFormatRadio = FormatRadio("m4a");
    TRadioButton& FormatRadio(const std::string& Name) const;
    // Each group's buttons take their captions from its item list, in its order.
    TCheckBox RemoveConvertedCheckBox{"Remove converted files from list", false};
    TCheckBox CheckBox8{"Keep folder structure", false};
    TLabel ExistingOutputsCaption{"If the output exists"};
    TComboBox ComboBox7{Captions(ExistingOutputItems()), 0};
    // The output's name below the output folder, from the row's name and tag (output_name_pattern.h).
    TLabel OutputNameCaption{"Output name"};
    TEdit OutputNameEdit{"{name}"};
    TCheckBox CoverFromFolderCheckBox{"Copy folder.jpg / cover.jpg", false};
    // How many rows a job converts at the same time, 1 to 64; the processors' count at first.
    TLabel FilesAtOnceCaption{"Files at once"};
    TComboBox FilesAtOnceBox{Captions(FilesAtOnceItems()), DefaultFilesAtOnce() - 1};
    int32_t FilesAtOnce() const { return FilesAtOnceBox.ItemIndex() + 1; }
    TLabel ReplayGainCaption{"ReplayGain"};
    TComboBox ReplayGainBox{Captions(ReplayGainItems()), 0};
    // What makes rows one album for the album gains; sets AlbumGrouping.
    TLabel AlbumByCaption{"Album by"};
    TComboBox AlbumByBox{Captions(AlbumGroupingItems()), 0};
    TLabel NormalizeCaption{"Adjust volume"};
    TComboBox NormalizeBox{Captions(NormalizeItems()), 0};

    // "Wav settings"
    TRadioGroup BitsGroup{"Bits per sample"};
    TRadioButton RadioButton6{BitsGroup, BitsPerSampleItems()[0].Caption, true};
    TRadioButton RadioButton4{BitsGroup, BitsPerSampleItems()[1].Caption};
    TRadioButton RadioButton5{BitsGroup, BitsPerSampleItems()[2].Caption};
    TRadioButton Bits24Radio{BitsGroup, BitsPerSampleItems()[3].Caption};
    TRadioGroup WavChannelsGroup{"Channels"};
    TRadioButton RadioButton9{WavChannelsGroup, WavChannelItems()[0].Caption, true};
    TRadioButton RadioButton7{WavChannelsGroup, WavChannelItems()[1].Caption};
    TRadioButton RadioButton8{WavChannelsGroup, WavChannelItems()[2].Caption};
    TRadioGroup FrequencyGroup{"Sampling frequency"};
    TRadioButton RadioButton14{FrequencyGroup, SamplingFrequencyItems()[0].Caption};
    TRadioButton RadioButton10{FrequencyGroup, SamplingFrequencyItems()[1].Caption, true};
    TRadioButton RadioButton15{FrequencyGroup, SamplingFrequencyItems()[2].Caption};
    TRadioButton RadioButton11{FrequencyGroup, SamplingFrequencyItems()[3].Caption};
    TRadioButton RadioButton12{FrequencyGroup, SamplingFrequencyItems()[4].Caption};
    TRadioButton RadioButton13{FrequencyGroup, SamplingFrequencyItems()[5].Caption};
    // The source's own rate: no rate converter.
    TRadioButton KeepRateRadio{FrequencyGroup, SamplingFrequencyItems()[6].Caption};
    TRadioButton Rate48000Radio{FrequencyGroup, SamplingFrequencyItems()[7].Caption};
    TRadioButton Rate96000Radio{FrequencyGroup, SamplingFrequencyItems()[8].Caption};
    TRadioButton Rate192000Radio{FrequencyGroup, SamplingFrequencyItems()[9].Caption};
    TComboBox ComboBox1{Captions(WavTypeItems()), -1, "Wav Type"};

    // "Mp3 settings"
    TComboBox ComboBox2{Captions(Mp3BitrateItems()), 8};
    TCheckBox CheckBox2{"Copyright", false};
    TCheckBox CheckBox3{"CRC", false};
    TCheckBox CheckBox4{"Enable VBR", false};
    TCheckBox CheckBox5{"Original", true};
    TCheckBox CheckBox6{"Write VBR header", false};
    TRadioGroup Mp3ChannelsGroup{"Channels"};
    TRadioButton RadioButton16{Mp3ChannelsGroup, Mp3ChannelItems()[0].Caption, true};
    TRadioButton RadioButton17{Mp3ChannelsGroup, Mp3ChannelItems()[1].Caption};
    TRadioButton RadioButton18{Mp3ChannelsGroup, Mp3ChannelItems()[2].Caption};
    TComboBox ComboBox3{Captions(Mp3SampleRateItems()), 0};
    TLabel Id3v2VersionCaption{"ID3v2 version"};
    TComboBox Id3v2VersionBox{Captions(Id3v2VersionItems()), 0};
    TLabel QualityCaption{"Normal"};
    TLabel QualityLabel{"5"};
    TSpinButton SpinButton1;
    TLabel VBRQualityCaption{"VBR"};
    TLabel VBRQualityLabel{"5"};
    TSpinButton SpinButton2;
    TLabel VBRMinCaption{"Min"};
    TLabel VBRMinLabel{"128"};
    TSpinButton SpinButton3;
    TLabel VBRMaxCaption{"Max"};
    TLabel VBRMaxLabel{"192"};
    TSpinButton SpinButton4;
    TCheckBox CheckBox7{"Use tags", false};
    TButton Button2{"Edit tags"};

    // "Ogg settings"
    TTrackBar JvTrackBar1{LowestOggQuality, HighestOggQuality, 20, 10};
    TLabel SizeCaption{"size"};
    TLabel QualityEndCaption{"quality"};
    TComboBox ComboBox5{Captions(OggBitrateItems()), 0};
    TComboBox ComboBox4{Captions(OggBitrateItems()), 0};
    TComboBox ComboBox6{Captions(OggBitrateItems()), 0};
    TRadioGroup OggChannelsGroup{"Channels"};
    TRadioButton OggKeepRadio{OggChannelsGroup, OggChannelItems()[0].Caption, true};
    TRadioButton OggMonoRadio{OggChannelsGroup, OggChannelItems()[1].Caption};
    TRadioButton OggStereoRadio{OggChannelsGroup, OggChannelItems()[2].Caption};

    // "Flac settings": the encoder's compression level, 0 (fastest) to 8 (smallest).
    TLabel FlacLevelCaption{"Compression level"};
    TComboBox FlacLevelBox{Captions(FlacLevelItems()), DefaultFlacLevel};
    TLabel FlacLevelFastCaption{"0: fastest, 8: smallest"};

    // "Opus settings"
    TTrackBar OpusBitrateTrackBar{LowestOpusBitrate, HighestOpusBitrate, DefaultOpusBitrate, 32};
    TLabel OpusBitrateLabel{"128 kbit/s"};
    TRadioGroup OpusModeGroup{"Bitrate mode"};
    TRadioButton OpusVbrRadio{OpusModeGroup, OpusModeItems()[0].Caption, true};
    TRadioButton OpusCvbrRadio{OpusModeGroup, OpusModeItems()[1].Caption};
    TRadioButton OpusCbrRadio{OpusModeGroup, OpusModeItems()[2].Caption};
    TRadioGroup OpusChannelsGroup{"Channels"};
    TRadioButton OpusKeepRadio{OpusChannelsGroup, OpusChannelItems()[0].Caption, true};
    TRadioButton OpusMonoRadio{OpusChannelsGroup, OpusChannelItems()[1].Caption};
    TRadioButton OpusStereoRadio{OpusChannelsGroup, OpusChannelItems()[2].Caption};

    // "M4a settings": the AAC encoder's bitrate for all channels together.
    TTrackBar M4aBitrateTrackBar{LowestM4aBitrate, HighestM4aBitrate, DefaultM4aBitrate, 32};
    TLabel M4aBitrateLabel{"192 kbit/s"};
    TRadioGroup M4aChannelsGroup{"Channels"};
    TRadioButton M4aKeepRadio{M4aChannelsGroup, M4aChannelItems()[0].Caption, true};
    TRadioButton M4aMonoRadio{M4aChannelsGroup, M4aChannelItems()[1].Caption};
    TRadioButton M4aStereoRadio{M4aChannelsGroup, M4aChannelItems()[2].Caption};

    // "About" and the advertisement page
    TLabel AboutText;
    TButton JvLinkLabel1;
    // What the advertisement page shows: the local page's text, or a link to the site's page.
    TLabel AdvertisementText;
    TButton AdvertisementLink;

    // Buttons and the "Actions" bar
    TButton JvXPButton4{"Convert"};
    TButton JvXPButton1{"Abort"};
    TButton JvXPButton2{"Visit website"};
    TButton JvXPButton3{"Online Help"};
    TButton Donate{"Donate"};
    TButton JvXPButton5{"+"};
    TButton JvXPButton6{"-"};
    TButton JvBitBtn2;
    TButton JvBitBtn3;
    TButton JvBitBtn4;
    TButton Image1;
    TMenuItem JvXPBar1Items0{"Add files"};
    TMenuItem JvXPBar1Items1{"Remove files"};
    TMenuItem JvXPBar1Items2{"Convert"};
    TMenuItem JvXPBar1Items3{"Clear all"};
    TMenuItem JvXPBar1Items4{"Install software"};
    TMenuItem JvXPBar1Items5{"Add folder"};

    // The file list and its pop-up menu
    TListView ListView1;
    TMenuItem Addfile1{"Add file"};
    TMenuItem Addfolder1{"Add folder"};
    TMenuItem Editoutputname1{"Edit name"};
    TMenuItem Remove1{"Remove"};
    TMenuItem Removeall1{"Remove all"};
    int32_t SortColumn = 0;
    bool SortAscending = true;

    // ---- conversion job (form1_job.cpp) ----
    void RunConversionJob();
    void JvXPButton4Click();
    void JvXPBar1Items2Click();
    void JvXPButton1Click();
    void WaitUntilIdle();
    void PauseWithMessages(uint32_t Milliseconds);
    // The selected target.
    const TTargetKind& SelectedTarget() const;
    // The option pages' values a route of Engine reads, for Target.
    TConversionSettings ReadConversionSettings(const TTargetKind& Target,
                                               const TConversionEngine& Engine) const;
    // The file row Row's route writes with the selected output format, the row's folders kept under the
    // output folder with "Keep folder structure"; with "Keep both" the route may number it when it starts
    // (its OutputPath is the name it writes).
    std::string OutputPathOf(int32_t Row);
    // "Output name" (General options), the default pattern when it is empty; the row's output name below
    // the output folder by it, with folders where it has "/", from the source's tag with the tag window's
    // values and the command line's removals (form1_output_name.cpp).
    std::string OutputNamePattern() const;
    bool OutputNameMakesFolders() const;
    std::string RowOutputName(const FileRow& Row) const;
    // The choice of "If the output exists".
    TExistingOutputs ExistingOutputs() const;
    // The file each row of the running job writes: its own output, or a numbered name where an earlier row
    // writes that file (ClaimOutputs). Claimed for every row when the job starts; a row past its end writes
    // its own.
    std::vector<std::string> JobOutputs;
    void ClaimJobOutputs();
    void WaveOut1Done();
    void WaveOut1Progress();
    void MP3ToWav1Done(bool Success);
    void MP3ToWav1Progress();
    // Starts Row's route on the first engine without waiting; false when the file could not be routed.
    bool RouteRow(int32_t Row);
    // Whether a component of an engine runs, or an engine's route has not ended yet.
    bool ComponentsRunning() const;
    // Whether a finished row's file is still being moved to its final name (its outcome comes then).
    bool CommitsPending() const { return FCommitsPending > 0; }
    // Hands a stage that ended without telling (the decoder's error path) to its route, on every engine;
    // the job's wait and a front end that polls call it before asking ComponentsRunning.
    void NoticeSilentStageEnds();
    // Whether the components report their progress to the rows (on at creation). A front end that shows
    // no progress turns it off, sparing each worker a wait for the main thread per percent. Between runs
    // only.
    void SetProgressReports(bool Value);

    void MP3Out1Done();
    void MP3Out1Progress();
    void VorbisOut1Done();
    void VorbisOut1Progress();
    void FLACOut1Done();
    void FLACOut1Progress();
    void OpusOut1Done();
    void OpusOut1Progress();

    // ---- what a row gives its target (form1_row_tags.cpp) ----
    // The comment every Ogg Vorbis file carries.
    static const std::string ProgramComment;
    // The program as ENCODER names it.
    static const std::string EncoderName;
    // The tag window's values with its per-file rules "Filename as title" and "Increment track" for Row.
    TTagValues RowTagValues(int32_t Row);
    // Row's tag as its target gets it: Ogg Vorbis, FLAC, Opus and WAV files the source's tag with the row's
    // values in place of the fields they name; MP3 files the row's values, or the source's whole tag with
    // "Copy from original". Read once when the row's route is laid.
    TRowTags RowTags(int32_t Row, const std::string& SourcePath);
    // The MP3 encoder's ID3v1 tag for a row.
    static void ApplyRowTag(TMP3Out& Output, const TTagValues& Tag);
    // With the MP3 page's "Keep as it is" the encoder's mode follows the source's channels.
    void KeepMp3Mode(TMP3Out& Output, int32_t Channels);
    // A failed tag write fails the row with its message; notes go with the row's outcome.
    void ShowRowTagOutcome(int32_t Row, const TRowTagOutcome& Outcome, const std::string& WritePath,
                           const std::string& OutputPath);
    // What only the command line sets: the tag fields it gives as empty (removed from every row's tag),
    // ENCODER left out, and the largest picture kept in bytes (0: no limit).
    std::vector<std::string> RemovedTagFields;
    bool WritesEncoderTag = true;
    int64_t MaxPictureBytes = 0;

    // ---- ReplayGain (form1_replay_gain.cpp) ----
    // The tooltip of "ReplayGain": what it writes, or why it is greyed out (libebur128 missing).
    std::string ReplayGainHint;
    // What makes rows one album, as "Album by" says.
    TAlbumGrouping AlbumGrouping = TAlbumGrouping::ByFolder;
    // Row's album, as AlbumKey makes it (its tags read with "Album tags").
    std::string AlbumKeyOf(int32_t Row);
    // Groups Rows into albums when "Track and album" is chosen; otherwise no album gains.
    void GroupAlbums(const std::vector<int32_t>& Rows);
    // The first Count rows, as the window's job converts them.
    void GroupAlbums(int32_t Count);
    // Row's album gains are being written into its album's files: the row's outcome may still change.
    bool WritingAlbumGain(int32_t Row) const;

    // ---- Adjust volume (form1_normalize.cpp) ----
    // The tooltip of "Adjust volume": its cost and the targets it serves, or why it is greyed out.
    std::string NormalizeHint;
    // "to album gain" for the selected target: every row is measured before any is converted.
    bool AdjustsAlbumVolume() const;
    // The first passes of Rows on the first Engines engines, then each album's gain for their second
    // passes; rows failed or aborted there end so. Poll runs on each round of the wait.
    void MeasureAlbumVolumes(const std::vector<int32_t>& Rows, size_t Engines,
                             const std::function<void()>& Poll = {});
    // How Row's route runs now: the second pass with its album's gain after MeasureAlbumVolumes, no route
    // for a row that ended in its first pass, else whole.
    TRoutePass PassOf(int32_t Row, std::optional<TReplayGain>& Volume) const;
    // A first pass ended well with Measure.
    void FirstPassMeasured(int32_t Row, const TLoudnessMeasure& Measure);

    // ---- file list (form1_file_list.cpp) ----
    void JvXPBar1Items0Click();
    void Addfile1Click();
    // Files and folders dropped on the window, local paths in the order given.
    void WMDropFiles(const std::vector<std::string>& Paths);
    // "Add folder" of the "Actions" bar and of the pop-up menu: the folder browser, then AddFolder.
    void JvXPBar1Items5Click();
    void Addfolder1Click();
    // Every file below Folder (FilesBelow) through the list's rules, each row remembering Folder; the icons
    // and widths are brought up to date once, at the end.
    void AddFolder(const std::string& Folder);
    bool AcceptFile(const std::string& Path);
    static bool HasSupportedExtension(const std::string& Path);
    void AddFileRow(const std::string& Path);
    static int32_t FileDurationSeconds(const std::string& Path);
    static std::string FormatDescription(const std::string& Path);
    static int32_t FileSizeKb(const std::string& Path);
    void RemoveEmptyRows();
    void RemoveSelectedRows();
    void RemoveAllRows();
    void RemoveConvertedRows();
    void RefreshRowIcons();
    void GetShellIcon(const std::string& Path, TIconName& Icon);
    void WidenColumnsForLastRow(int32_t Column);
    void FitColumnsToRows();
    void JvXPBar1Items1Click();
    void Remove1Click();
    void Removeall1Click();
    void JvXPBar1Items3Click();
    // A key went down while Delete is held.
    void FormKeyDown(bool DeleteHeld);
    void ListView1ContextPopup();
    void Editoutputname1Click();
    void JvXPButton5Click();
    void JvXPButton6Click();
    void ListView1ColumnClick(int32_t Column);
    int32_t ListView1Compare(const FileRow& Item1, const FileRow& Item2) const;

    // ---- option pages (form1_option_pages.cpp) ----
    void RadioButton14Click();
    void RadioButton10Click();
    void RadioButton15Click();
    void RadioButton11Click();
    void RadioButton12Click();
    void RadioButton13Click();
    void Rate48000RadioClick();
    void Rate96000RadioClick();
    void Rate192000RadioClick();
    void ComboBox1Select();
    void ComboBox2Select();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void CheckBox5Click();
    void CheckBox6Click();
    void RadioButton17Click();
    void RadioButton18Click();
    void ComboBox3Select();
    void SpinButton1UpClick();
    void SpinButton1DownClick();
    void SpinButton2UpClick();
    void SpinButton2DownClick();
    void SpinButton3UpClick();
    void SpinButton3DownClick();
    void SpinButton4UpClick();
    void SpinButton4DownClick();
    // Values given whole instead of by clicks (the command line): the labels and the encoder take them as
    // the spinners' clicks would leave them. False, with nothing changed, for a value the clicks cannot
    // reach: a quality outside its range, a VBR bound that is no bitrate item, a range that crosses.
    bool SetQualityValue(int32_t Value);
    bool SetVBRQualityValue(int32_t Value);
    bool SetVBRRange(int32_t Minimum, int32_t Maximum);
    void CheckBox7Click();
    void Button2Click();
    void JvTrackBar1Changed();
    void ComboBox5Select();
    void ComboBox4Select();
    void ComboBox6Select();
    // The tag texts of the tag window become the values every MP3 row starts from (empty ones when Use is
    // false), and the encoder's seven tag properties.
    void CopyTagSettingsToEncoder(bool Use);
    // What "Use tags" and "Close" last set; each MP3 row applies its own rules to a copy.
    TTagValues TagWindowValues;
    void FlacLevelBoxSelect();
    void OpusBitrateTrackBarChanged();
    void OpusVbrRadioClick();
    void OpusCvbrRadioClick();
    void OpusCbrRadioClick();
    void OpusChannelsClick();
    void M4aBitrateTrackBarChanged();
    // Whether the FLAC and Opus pages' values are written to the settings file when they change (the
    // window's front end turns it on; a command line's options are for its own run only).
    bool RemembersFormatSettings = false;

    // ---- start-up and extras (form1_extras.cpp) ----
    void FormCreate();
    std::string SettingsFileName() const;
    // Writes one value into the settings file; its error is shown, the control keeps the new value.
    void StoreSetting(const std::string& Key, const std::string& Value);
    // "Keep folder structure" and "If the output exists" (General options) keep their choice in the
    // settings file, read back by FormCreate; the routes read the controls.
    void CheckBox8Click();
    void ComboBox7Select();
    void Button1Click();
    void JvBitBtn2Click();
    void JvBitBtn3Click();
    void JvBitBtn4Click();
    void Image1Click();
    void JvXPBar1Items4Click();
    void JvXPButton2Click();
    void JvXPButton3Click();
    void DonateClick();
    void JvLinkLabel1LinkClick();
    void TabSheet6Show();
    // Whether the window takes files dropped on it (FormCreate turns it on); the front end follows it.
    bool AcceptsDroppedFiles = false;
    // This machine's host name and its first IPv4 address in dotted decimal; false when the name cannot be
    // had or does not resolve.
    static bool GetLocalAddress(std::string& HostName, std::string& Address);
    // What the advertisement page asks; tests put their own answer here.
    std::function<bool(std::string& HostName, std::string& Address)> LocalAddressLookup = GetLocalAddress;

    // ---- the window on a desktop (form1_desktop.cpp, form1_remembered.cpp) ----
    // The desktop's own maximize and restore; when a front end sets it, the maximize button uses it instead
    // of the classic geometry.
    std::function<void()> OnToggleMaximized;
    // The line under the file list: how the last job went. Emptied whenever rows are added or removed.
    TLabel JobStatusText;
    // "Show errors" of the "Actions" bar and of the line under the list: every failed or warned row with
    // its reason in ErrorsText, shown in a window (ErrorsWindow, hidden at start) whose text can be copied.
    TMenuItem JvXPBar1Items6{"Show errors"};
    TButton ShowErrorsLink{"Show errors"};
    TLabel ErrorsText;
    TControl ErrorsWindow;
    void ShowErrorsClick();
    // "Open output folder" (shown once a job has ended) and the pop-up item on a done row.
    TButton OpenOutputFolderButton{"Open output folder"};
    TMenuItem Opencontainingfolder1{"Open containing folder"};
    void OpenOutputFolderClick();
    void Opencontainingfolder1Click();
    // A value typed into a spinner's box: clamped to what the spinner's clicks can reach, then taken as
    // they would take it. Text that is no number leaves the value as it was.
    void SpinValueTyped(const TSpinButton& Spin, const std::string& Text);
    // The settings the window keeps in the settings file besides the folder and the FLAC and Opus pages:
    // the output format and every option page, the typed output folder, "Use tags". Written when they
    // change once RemembersFormatSettings is on; FormCreate reads them back.
    void RememberSettings();
    // The window's last normal place and size and whether it was maximized, as the settings file holds
    // them (nothing when it holds none); the front end stores them when the window closes.
    std::optional<TRect> RememberedWindowRect;
    bool RememberedMaximized = false;
    void StoreWindowPlacement(const TRect& Normal, bool Maximized);
    // Where the desktop's menus find applications ($XDG_DATA_HOME/applications); "Install software" puts
    // its entry there too. Empty: the desktop shortcut only.
    std::string ApplicationsFolder;

private:
    friend class TConversionEngine;
    // Each concern binds its controls' handlers.
    void BindJob();
    void BindFileList();
    void BindOptionPages();
    void BindExtras();

    bool FJobRunning = false;
    std::vector<TConversionEngine*> FEngines;
    bool FProgressReports = true;

    // Conversion job and routes (form1_job.cpp, form1_route.cpp).
    void LockOptions(bool Locked);
    // Engine's outputs and decoder end their stages through the prescribed handlers.
    void WireNamedHandlers(bool Reports);
    static std::vector<std::unique_ptr<TRadioButton>> MakeFormatRadios(TRadioGroup& Group);
    // The selected output format's extension.
    std::string TargetExtension() const;
    // Runs the job's Rows on Engines engines at once, rows of one output in list order; false when a
    // file could not be routed. Their first passes (Pass First) write nothing: any order, and a file that
    // cannot be routed fails alone. Poll runs on each round of the wait.
    bool RouteRows(const std::vector<int32_t>& Rows, size_t Engines, TRoutePass Pass,
                   const std::function<void()>& Poll = {});
    // Hands a route that ended well to the commit queue: the row's outcome comes when its file has its
    // final name.
    void CommitRoute(TRowRoute& Route);
    void SetRowOutcome(int32_t Row, TRowState State, TRowReason Reason, const std::string& Text);
    // A commit ended (Written, else for Error): the row's outcome, Own being the name it writes on its own.
    void CommitEnded(const TOutputCommit& Commit, const std::string& Own, bool Written,
                     const std::string& Error);
    // ReplayGain in the route's end: the track's gain the row measured (none when it measured nothing),
    // noted for its album too, which goes into the row's tag; and the album's gains once its last row has
    // ended.
    void BindReplayGain();
    // A choice of the loudness options: its tooltip Offered, or without libebur128 off, greyed out and
    // naming the library; false then.
    bool OfferLoudnessChoice(TComboBox& Box, std::string& Hint, std::string Offered);
    std::optional<TReplayGain> TakeTrackGain(const TRowRoute& ARoute);
    void AlbumRowEnded(int32_t Row, bool Done, const std::string& File);
    // The albums of the running job with "Track and album", whichever engine converts their rows.
    std::unique_ptr<TAlbumGains> FAlbumGains;
    // How the job's rows write their tags; the album gains are written alike.
    TTagWriteOptions FAlbumTagOptions;
    // The rows of the albums whose gains the commit queue is writing.
    std::set<int32_t> FAlbumGainRows;
    void BindNormalize();
    // Each row's first pass, then its album's gain (none: the row ended in its first pass).
    std::map<int32_t, TLoudnessMeasure> FFirstPasses;
    std::map<int32_t, std::optional<TReplayGain>> FAlbumVolumes;
    // Serves the main thread's calls until Running says false (at least one pass).
    void WaitWhile(const std::function<bool()>& Running);
    TCommitQueue FCommits;
    int32_t FCommitsPending = 0;
    void StopComponents();
    void SetOpusMode(size_t Position);
    void LoadFormatSettings(const std::string& Text);
    void LoadRememberedSettings(const std::string& Text);
    void SaveFormatSetting(const char* Key, const std::string& Value);

    // The remembered values as last written, and whether they are being read back (nothing is written then).
    std::map<std::string, std::string> FStoredValues;
    bool FLoadingSettings = false;

    // Set while the window goes: handlers then drop their work.
    bool FClosing = false;
    // Calls handed to the main thread check it, so none runs into a window that is gone.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
