/*
 * Writes a clip as a WAV file: a 44-byte header, then the samples. The numbers all go through
 * Put16, which Put32 calls twice, so the byte order is settled in one place.
 */
#include "engine/audio/WavFile.h"

#include <cstdint>
#include <fstream>

namespace engine {
namespace {

void Put16(std::ofstream& out, uint16_t value) {
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    out.write(bytes, 2);
}

void Put32(std::ofstream& out, uint32_t value) {
    Put16(out, static_cast<uint16_t>(value & 0xFFFF));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

}  // namespace

bool WriteWav(const AudioClip& clip, const std::string& path, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot open " + path + " for writing";
        return false;
    }
    const auto channels = static_cast<uint16_t>(clip.channels());
    const auto rate = static_cast<uint32_t>(clip.sampleRate());
    const auto dataBytes = static_cast<uint32_t>(clip.samples().size() * 2);
    out.write("RIFF", 4);
    // Counts the bytes after this field: 36 of header plus the data. One second of 44.1 kHz stereo
    // has 176400 data bytes, so 176436 goes here.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * channels * 2);
    Put16(out, static_cast<uint16_t>(channels * 2));
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    // Little-endian samples, written byte by byte so the file is the same on any machine.
    for (int16_t sample : clip.samples()) Put16(out, static_cast<uint16_t>(sample));
    // A failed write leaves the stream in a failed state, so one check after the flush covers the
    // writes above.
    out.flush();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace engine
