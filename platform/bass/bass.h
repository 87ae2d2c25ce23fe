#pragma once

// The audio library the player plays its songs through: network streams
// opened from an http or https URL, played, paused and stopped on an output
// device, with their position and length in bytes of the decoded output and a
// procedure called when a stream has played to its end.
//
// Conventions, as the player relies on them:
// - handles are 32-bit and never 0; 0 is the failure value of every routine
//   that returns a handle;
// - byte counts are unsigned 64-bit, counted in the decoded output: 16-bit
//   samples at the stream's own rate and channel count, all channels of a
//   frame together;
// - seconds are doubles;
// - a routine that fails sets the calling thread's error code (readable with
//   BASS_ErrorGetCode) and returns its error value (0, -1 as a byte
//   count or a negative number of seconds); one that succeeds sets BASS_OK.
//
// Every routine may be called from any thread. Only BASS_StreamCreateURL and
// BASS_ChannelPlay of a stopped stream wait for a server, each for at most
// k_stream_open_timeout_ms; no routine waits for a sync procedure.

#include <cstdint>

namespace bass {

// 1 for success, 0 for failure.
using BOOL = int;
using DWORD = std::uint32_t;
using QWORD = std::uint64_t;
using HSTREAM = DWORD;
using HSYNC = DWORD;

// The version: 2.4 in the high word.
constexpr DWORD BASSVERSION = 0x0204;

// Error codes of BASS_ErrorGetCode.
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_INIT = 1;        // BASS_Init has not succeeded
constexpr int BASS_ERROR_ALREADY = 2;     // BASS_Init again without BASS_Free
constexpr int BASS_ERROR_DEVICE = 3;      // no such output device
constexpr int BASS_ERROR_DRIVER = 4;      // the audio system could not be started
constexpr int BASS_ERROR_HANDLE = 5;      // the handle names no stream or sync
constexpr int BASS_ERROR_FILEOPEN = 6;    // the URL could not be opened or read
constexpr int BASS_ERROR_FORMAT = 7;      // the data is no audio this library can decode
constexpr int BASS_ERROR_TIMEOUT = 8;     // the server did not answer in time
constexpr int BASS_ERROR_ILLPARAM = 9;    // an argument is not valid
constexpr int BASS_ERROR_ILLTYPE = 10;    // a sync type or position mode that is not offered
constexpr int BASS_ERROR_NOTAVAIL = 11;   // the value is not known (yet), or the option is not offered
constexpr int BASS_ERROR_NOTPLAYING = 12; // the stream is not playing
constexpr int BASS_ERROR_UNKNOWN = -1;

// Devices of BASS_Init.
constexpr int BASS_DEVICE_DEFAULT = -1; // the system's default output
constexpr int BASS_DEVICE_NOSOUND = 0;  // no sound: streams play silently in real time

// Sync types of BASS_ChannelSetSync.
constexpr DWORD BASS_SYNC_END = 2; // the stream has played to its end

// Position modes.
constexpr DWORD BASS_POS_BYTE = 0;

// How long BASS_StreamCreateURL, and BASS_ChannelPlay on a stopped stream,
// wait for the server before they give up with BASS_ERROR_TIMEOUT.
constexpr DWORD k_stream_open_timeout_ms = 5000;

// Called when a synced event happens: the sync's handle, the stream's
// handle, 0 for BASS_SYNC_END, and the user value given to
// BASS_ChannelSetSync.
using SYNCPROC = void(HSYNC handle, DWORD channel, DWORD data, void* user);

// Would receive the downloaded bytes of a URL stream; not offered (must be
// null).
using DOWNLOADPROC = void(void const* buffer, DWORD length, void* user);

// Gets the audio system ready on a thread of its own (GStreamer, its
// registry, the plugins that every stream needs, the choice of the default
// output), so that a program's start goes on beside it: a program calls it
// first thing in main. BASS_Init waits for GStreamer's registry, and starts
// all of it itself when nothing has. Any thread; calls after the first do
// nothing.
void prepare_in_background();

// 0x0204xxxx.
DWORD BASS_GetVersion();

// The error code that the calling thread's last call of this library set.
int BASS_ErrorGetCode();

// Starts the library on an output device: BASS_DEVICE_DEFAULT (-1) or 1 for
// the system's default output, which falls back to a silent sink that plays
// in real time when the machine has no sound card or sound server;
// BASS_DEVICE_NOSOUND (0) for that silent sink itself. `freq`, `flags`,
// `win` and `clsid` are accepted and not used: each stream plays at its own
// rate. 1 on success; 0 with BASS_ERROR_ALREADY when the library has been started and
// not freed since, BASS_ERROR_DEVICE for another device number,
// BASS_ERROR_DRIVER when the audio system cannot be started.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, std::uintptr_t win, void const* clsid);

// Frees every stream and sync and stops the library; BASS_Init may follow.
// A sync procedure that is running meanwhile finishes on its own. 0 with
// BASS_ERROR_INIT when the library is not started.
BOOL BASS_Free();

// Opens the http or https URL (certificates are verified) and returns a
// stream ready to play from its start, as soon as its first audio has been
// decoded (see BASS_ChannelGetLength for when its length is known), or 0:
// BASS_ERROR_FILEOPEN when the URL cannot be opened or read (no server, an
// HTTP error status, a certificate that does not verify, another scheme),
// BASS_ERROR_FORMAT when its body is no audio that can be decoded,
// BASS_ERROR_TIMEOUT when the server has not delivered the start of the audio
// within k_stream_open_timeout_ms, BASS_ERROR_INIT before BASS_Init,
// BASS_ERROR_NOTAVAIL for an `offset` other than 0 or a `download_proc`.
// `flags` and `user` are not used. The stream lives until BASS_StreamFree or
// BASS_Free.
HSTREAM BASS_StreamCreateURL(char const* url, DWORD offset, DWORD flags, DOWNLOADPROC* download_proc, void* user);

// Stops and releases the stream and its syncs. Once it returns, none of its
// sync procedures starts.
BOOL BASS_StreamFree(HSTREAM handle);

// Registers `proc` for `type` (only BASS_SYNC_END; `param` is not used) on
// the stream. The procedure runs once each time the stream has played to its
// end, on the library's own thread, never on a thread of the caller; a
// stream that is stopped or freed before its end does not reach it. A stream
// whose download breaks off plays to the end of what it received. Returns the
// sync's handle, or 0 (BASS_ERROR_HANDLE, BASS_ERROR_ILLTYPE,
// BASS_ERROR_ILLPARAM for a null procedure).
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);

// Withdraws a sync of the stream: once it returns, the procedure does not
// start again (one that is running finishes).
BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync);

// Plays the stream: from its start when `restart` is 1, else from where it
// was paused or stopped. Playing a stopped stream opens its URL again, within
// k_stream_open_timeout_ms (BASS_ERROR_FILEOPEN, BASS_ERROR_FORMAT or
// BASS_ERROR_TIMEOUT when that fails). 1 also when it is already playing; a
// stream that has played to its end plays again only from its start.
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);

// Pauses a playing stream; its position holds. 0 with
// BASS_ERROR_NOTPLAYING when it is not playing.
BOOL BASS_ChannelPause(DWORD handle);

// Stops the stream: it falls silent, lets go of its connection and output,
// and its position holds. 1 also when it was not playing.
BOOL BASS_ChannelStop(DWORD handle);

// The playing position in bytes (`mode` BASS_POS_BYTE), or -1 as QWORD:
// BASS_ERROR_HANDLE, BASS_ERROR_ILLTYPE for another mode.
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);

// The stream's length in bytes (`mode` BASS_POS_BYTE), or -1 as QWORD:
// BASS_ERROR_HANDLE, BASS_ERROR_ILLTYPE, BASS_ERROR_NOTAVAIL when the length
// is not known yet. Once known, it stays known for as long as the stream
// lives, and it is never below the end of the audio decoded since the
// stream last started playing from somewhere (a restart, or a play after a
// stop, counts afresh), so never below the position: where the decoding
// passes what the stream tells of its length, the length is the end of the
// decoded audio, growing with it, until the stream tells a larger one; once
// the end has been decoded, it is exactly that end.
// What the stream tells is its own figure, never a decoder's estimate. An
// MP3 or a WAV file whose size the server sends has its length from the
// moment it has opened: an MP3 without a header that gives its length has it
// estimated from that size at the bit rate of its first frame, until its
// parser has read enough to estimate it better, at most about a second
// later. For a variable bit rate that first estimate may be far off (the
// first frame's rate can be twice the average). An Ogg Vorbis or Opus file
// that the server serves in byte ranges has none until its last page has
// been read, with a range request of its own, soon after it has opened;
// then it has that page's length, exact at any bit rate. Other formats may
// tell it only once some of the stream has been read (another Ogg file the
// demuxer's figure from its pages near the end, up to a few pages short). A
// stream of unknown size has none before it has been decoded to its end.
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);

// The seconds that `position` bytes of the stream's output last, or -1 with
// BASS_ERROR_HANDLE.
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD position);

}
