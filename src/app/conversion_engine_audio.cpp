// What a row's decoders delivered, checked as each stage and the route end: a source that announced audio
// and gave none fails its row, and the damaged frames skipped are told on a row that ends done (or fail it
// when the window model's FailOnDamage asks for that).
#include "app/conversion_engine.h"

#include "app/form1.h"
#include "codecs/codec_file_in.h"
#include "codecs/mp3_to_wav.h"

bool TConversionEngine::StageDeliveredAudio(TComponent* Runner) {
    TRowRoute& route = *Route;
    bool delivered = true;
    if (Runner == MP3ToWav1) {
        route.DamagedFrames += MP3ToWav1->DamagedFrames();
        delivered = !route.DecodedNothing;
    } else if (const auto* source = dynamic_cast<const TCodecFileIn*>(route.FileSource); source != nullptr) {
        // Read now: the next run's BeginReading starts the count again.
        route.DamagedFrames += source->DamagedFrames();
        delivered = source->DeliveredAudio();
    }
    if (!delivered)
        EndRoute(TRowState::Failed, TRowReason::NoAudio, route.SourcePath);
    return delivered;
}

void TConversionEngine::EndRouteWell() {
    TRowRoute& route = *Route;
    if (route.DamagedFrames == 0) {
        EndRoute(TRowState::Done);
        return;
    }
    const std::string damage = DamagedFramesText(route.DamagedFrames);
    if (Form.FailOnDamage) {
        EndRoute(TRowState::Failed, TRowReason::Damaged, damage);
        return;
    }
    // The row's outcome comes with its commit; the note is its own until the row runs again.
    if (route.Row >= 0 && route.Row < Form.ListView1.Count())
        Form.ListView1.Row(route.Row).Warning = damage;
    EndRoute(TRowState::Done);
}
