#pragma once

// The radio service's playlist protocol from the player's side: the request,
// the reply parsed into song_list, and the one operation through which the
// player reports to the service and moves from song to song.
//
// All of it runs on the window's thread. Requests wait for their reply while
// the thread's events are dispatched, so handlers run inside an operation;
// the operation therefore keeps one rule: while it is under way no second
// operation starts (see player_operation and on_song_end).

#include <cstdint>
#include <optional>

#include "platform/runtime/types.h"

namespace player {

using runtime::Text;

// Asks the playlist endpoint with the report `type` ("n", "s", "p", "r", "u"
// or "b") and returns the reply body as GBK text. An empty or omitted `pt`
// goes out as "0.0", `channel` as "0", `from` as "mainsite"; the key `sid` is
// always sent, and the pair pb=64 only with a non-empty sid. `r` is ten fresh
// random hexadecimal digits. A failed request gives the empty text, one that
// times out the web request's time-out text; neither holds a song.
Text request_playlist(Text const& type, std::optional<Text> const& sid = std::nullopt,
    std::optional<Text> const& pt = std::nullopt, std::optional<Text> const& channel = std::nullopt,
    std::optional<Text> const& from = std::nullopt);

// The most songs that one playlist reply gives. A real list holds a handful;
// ten thousand songs are weeks of music. Its bound keeps a reply of many
// tiny objects (the web layer caps a reply's bytes, not its objects) from
// taking gigabytes as records.
constexpr int k_song_list_limit = 10000;

// Replaces song_list with one record per brace group without braces inside
// in `reply`, in reply order, up to k_song_list_limit records (the groups
// after them are left out). Every double quote and backslash of `reply` is
// removed first, and `reply` keeps that stripped text. Each group's text is
// cut at commas, and a piece that holds one of the nine keys (case as
// written, anywhere in the piece, the first key of the table winning) sets
// that field to the piece without the key. Each record starts from nine
// empty texts. Shows "正则创建失败" when the matcher cannot run and
// "匹配文本数量为0" when no group is found; the list is then empty.
void parse_playlist(Text& reply);

// `text` with up to five find-and-replace pairs applied in turn, each from
// byte `start` (omitted or 0: 1), at most `count` times (omitted or negative:
// all), without regard to ASCII case unless `case_sensitive` is true. A pair
// with an empty find text changes nothing.
Text replace_pairs(Text const& text, std::optional<int> count, std::optional<int> start,
    std::optional<bool> case_sensitive, Text const& find1, Text const& replacement1,
    std::optional<Text> const& find2 = std::nullopt, std::optional<Text> const& replacement2 = std::nullopt,
    std::optional<Text> const& find3 = std::nullopt, std::optional<Text> const& replacement3 = std::nullopt,
    std::optional<Text> const& find4 = std::nullopt, std::optional<Text> const& replacement4 = std::nullopt,
    std::optional<Text> const& find5 = std::nullopt, std::optional<Text> const& replacement5 = std::nullopt);

// The one operation of the player:
//   like_op 1 reports "r", any other non-zero like_op "u"; the list is
//     replaced and the song that plays goes on.
//   trash 1 reports "b", then the first song of the reply plays.
//   next 1 reports "s" for the song that plays, or asks for a new list ("n")
//     while no song of the current list has been started; then the first
//     song of the reply plays.
//   With nothing set, the next song of the list plays.
// Whenever every song of the list has been started, a further list ("p") is
// asked for first. Window's thread. While an operation is under way (it
// waits inside its requests, and handlers run meanwhile) a second call does
// nothing at all.
void player_operation(int next, std::optional<int> like_op = std::nullopt, std::optional<int> trash = std::nullopt);

// The values that set player_operation's arguments, named at the calls; an
// argument left at 0 is written /*next=*/0.
constexpr int k_next_song = 1;  // next: a skip report or a new list, then the first song of the reply
constexpr int k_like = 1;       // like_op: report "r"
constexpr int k_unlike = 2;     // like_op: report "u", as any value but 0 and 1 does
constexpr int k_trash_song = 1; // trash: report "b", then the first song of the reply

// Whether a player operation is under way: controls that would start another
// one are refused meanwhile.
bool operation_under_way();

// The position of stream_channel in seconds with one decimal ("12.3"), as
// the requests send it.
Text position_text();

// The end of the song of `channel`, on the window's thread. While an
// operation is under way it waits for the operation's end; then, while
// `channel` is still stream_channel, the next song follows (the operation
// with nothing set). An end of a stream that has been replaced is dropped.
void on_song_end(std::uint32_t sync, std::uint32_t channel, std::uint32_t data, void* user);

// The end-of-stream procedure registered on every song's stream. Called by
// the audio library on a thread of its own: it only hands the end to the
// window's thread.
void song_end_sync_proc(std::uint32_t sync, std::uint32_t channel, std::uint32_t data, void* user);

}
