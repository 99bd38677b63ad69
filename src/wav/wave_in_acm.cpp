// MPEG layer 3 data in a WAV file is decoded as a whole when the source opens, into a PCM image that takes
// the source's place until the last close. This is the one place that set-up and its undoing live.
#include "wav/wave_converter.h"
#include "wav/wave_in.h"

namespace {

// The PCM WAV image of the MPEG layer 3 WAV file in Source, or nothing when it cannot be converted.
std::unique_ptr<TMemoryStream> DecodeToPcmImage(TStream& Source) {
    TWaveConverter converter;
    Source.SetPosition(0);
    converter.LoadRiffStream(Source);
    PutLE16(converter.PcmFormat.data(), WAVE_FORMAT_PCM);
    if (acmFormatSuggest(converter.SourceFormat.data(), converter.PcmFormat.data(),
                         TWaveConverter::FormatRecordSize,
                         ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR ||
        converter.ConvertToPcm() != MMSYSERR_NOERROR)
        return nullptr;
    auto image = std::make_unique<TMemoryStream>();
    converter.SaveRiffStream(*image);
    image->SetPosition(0);
    return image;
}

} // namespace

void TWaveIn::SetUpAcmSource() {
    // A source that cannot be converted is refused when its run begins, with the reason.
    const std::string reason = "The MPEG layer 3 audio of this WAV file could not be decoded";
    std::unique_ptr<TMemoryStream> image;
    try {
        image = DecodeToPcmImage(*FSource);
    } catch (...) {
        // Not passed on: the open ends with the source that was walked, which is refused.
    }
    if (!image)
        return Refuse(reason);
    DecodedStream = std::move(image);
    FSource = DecodedStream.get();
    TakeHeader(ReadWaveHeader(*FSource));
    if (FWavType != wtPCM || Size() == 0)
        return Refuse(reason);
    FWavType = wtACM;
}

void TWaveIn::UndoAcmSource() {
    DecodedStream.reset();
    FSource = FFileStream ? FFileStream.get() : Stream();
}
