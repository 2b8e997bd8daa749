// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// What the wire codec promises, written down once and checked on any input. The fuzz targets
// abort when a check fails; tests/wire runs the seed corpus through the same checks, so the
// seeds are ordinary tests that need no clang.
//
// Each check returns an empty string when every invariant held, else the one that broke.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orlisk::wire {

// The input is a raw byte stream fed to a FrameDecoder. The decoder never buffers more than
// MaxFrameContent, delivers a frame exactly when the bytes since the previous flag unescape to
// a header, payload and a CRC-32C that passes (worked out here without the decoder), re-encodes
// each frame to bytes that decode to the same frame, and resynchronises: a good frame sent
// after any stream is delivered.
[[nodiscard]] std::string CheckFrameDecoder(std::span<const uint8_t> stream);

// The frame decoder target's input: a mode byte, then the stream. With the mode's low bit set
// the stream is first sealed: each frame in it gets a check that passes, so that the fuzzer
// explores what lies behind the check (escapes, lengths) instead of stopping at it.
[[nodiscard]] std::string CheckFrameDecoderInput(std::span<const uint8_t> input);
// Rewrites the last four (unescaped) bytes of each frame of the stream with the CRC-32C of the
// bytes before them, keeping every escape as it stands.
[[nodiscard]] std::vector<uint8_t> SealFrames(std::span<const uint8_t> stream);

// The input is an op byte followed by a request payload. A parsed request has that op, encodes
// back to exactly the payload, and that parses to the same request.
[[nodiscard]] std::string CheckRequestParser(std::span<const uint8_t> input);

// The input is an op byte followed by a response payload. A parsed response encodes back to
// exactly the payload and parses to the same response, carries at most 256 tags, and a memo in
// it fills a MemoRecord clamped to the record's fields.
[[nodiscard]] std::string CheckResponseParser(std::span<const uint8_t> input);

// For the fuzz targets: prints the broken invariant and aborts, so libFuzzer keeps the input.
void AbortIfBroken(const std::string& broken);

}  // namespace orlisk::wire
