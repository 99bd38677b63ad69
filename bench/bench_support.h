// What every benchmark shares: generated test audio and WAV images in memory, a source that hands out a
// prepared PCM buffer, running an output to its end, and the throughput counters.
#pragma once

#include "pipeline/audio_classes.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

// Interleaved 16-bit little-endian PCM that keeps a codec busy like music does: a few drifting partials with
// vibrato and a little noise, different in each channel.
std::vector<uint8_t> MakeMusicPcm(int32_t SampleRate, int32_t Channels, double Seconds);

// A canonical 44-byte-header PCM WAV file around Pcm.
std::vector<uint8_t> MakePcmWav(const std::vector<uint8_t>& Pcm, int32_t SampleRate, int32_t Channels,
                                int32_t BitsPerSample);

// A Microsoft ADPCM WAV file (the seven standard coefficient pairs) of whole blocks of pseudo-random codes:
// the decoder's work per block does not depend on what the codes say.
std::vector<uint8_t> MakeMsAdpcmWav(int32_t SampleRate, int32_t Channels, double Seconds);

// A memory stream holding Bytes, positioned at its start.
void LoadStream(TMemoryStream& Stream, const std::vector<uint8_t>& Bytes);

// A source that hands out a prepared PCM buffer, as much of it per ReadData as asked.
class TBufferSource : public TAudioInput {
public:
    TBufferSource(TComponent* AOwner, const std::vector<uint8_t>& Pcm, int32_t SampleRate, int32_t Channels,
                  int32_t BitsPerSample = 16);

    int32_t BitsPerSample() override { return FBits; }
    int32_t Channels() override { return FChannels; }
    int32_t SampleRate() override { return FRate; }
    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override;
    void BeginReading() override;
    void EndReading() override;

private:
    const std::vector<uint8_t>& FPcm;
    int32_t FRate;
    int32_t FChannels;
    int32_t FBits;
};

// Reads Input from BeginReading to the end of its data in pieces of PieceSize; returns the bytes delivered.
int64_t DrainInput(TAudioInput& Input, int32_t PieceSize = 16384);

// Starts Output and serves the main thread until its OnDone has run. A run that fails ends the benchmark
// with the run's error.
void RunOutput(benchmark::State& State, TAudioOutput& Output);

// Waits, serving the main thread, until Finished holds; the thread that sets it calls MainThread::Wake.
void WaitServingMainThread(const std::atomic<bool>& Finished);

// The processor time of the whole process (every thread) since it was made. Outputs and the MP3 decoder
// work on threads of their own, and on a busy machine processor time shows the work done where wall time
// also shows the waiting for a processor.
class TProcessClock {
public:
    TProcessClock();
    double Seconds() const;

private:
    double FStart;
};

// The middle of Values (of the two middle ones for an even count), 0 for none.
double Median(std::vector<double> Values);

// The counters of one benchmark: PcmBytes of uncompressed audio lasting AudioSeconds went through per
// iteration; reported as bytes/s, as "x real time" (xRT) and as the process's processor milliseconds per
// iteration (cpu_ms, every thread) measured by Clock from before the loop.
void SetAudioCounters(benchmark::State& State, int64_t PcmBytes, double AudioSeconds,
                      const TProcessClock& Clock);

// A scratch folder of this run for the benchmarks that need files (the MP3 decoder reads a file name).
std::string ScratchPath(const std::string& Name);
void WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes);
