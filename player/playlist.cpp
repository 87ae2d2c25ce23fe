#include "player/playlist.h"

#include <algorithm>
#include <utility>

#include "platform/bass/bass.h"
#include "platform/runtime/number_commands.h"
#include "platform/runtime/text_commands.h"
#include "platform/runtime_window/message_box.h"
#include "platform/runtime_window/window_thread.h"
#include "player/playback.h"
#include "player/player_state.h"
#include "player/service_host.h"
#include "regex/regex_object.h"
#include "web/reply_text.h"
#include "web/web_request.h"

namespace player {

using namespace runtime;
using namespace bass;

namespace {

// The keys of a song object, in the order in which a piece is tested: a
// piece that holds "albumtitle:" also holds "title:", and the first wins.
struct SongKey {
    char const* key;
    Text SongRecord::*field;
};
SongKey const k_song_keys[] = {
    { "picture:", &SongRecord::picture },
    { "url:", &SongRecord::url },
    { "albumtitle:", &SongRecord::albumtitle },
    { "title:", &SongRecord::title },
    { "artist:", &SongRecord::artist },
    { "company:", &SongRecord::company },
    { "public_time:", &SongRecord::public_time },
    { "sid:", &SongRecord::sid },
    { "like:", &SongRecord::like },
};

// The report types of the playlist request.
char const k_report_new_list[] = "n";     // a new list, while no song of the current one has been started
char const k_report_skip[] = "s";         // the song that plays is skipped
char const k_report_further_list[] = "p"; // every song of the current list has been started
char const k_report_like[] = "r";         // the song that plays is liked
char const k_report_unlike[] = "u";       // the song that plays is liked no more
char const k_report_trash[] = "b";        // the song that plays is not to come again

// A song object: a brace group that holds no brace; group 1 is its inside.
char const k_song_object_pattern[] = "{([^{}]*)}";

enum class OperationState {
    idle,      // controls and song ends are taken as they come
    under_way, // an operation runs (it may be waiting inside a request)
};

OperationState g_operation_state = OperationState::idle;

// An end of song that arrived while an operation was under way; it is handed
// on when the operation is over.
struct SongEnd {
    std::uint32_t sync = 0;
    std::uint32_t channel = 0;
    std::uint32_t data = 0;
    void* user = nullptr;
};
std::optional<SongEnd> g_deferred_song_end;

void hand_song_end_to_window_thread(SongEnd end)
{
    post_to_window_thread([end] { on_song_end(end.sync, end.channel, end.data, end.user); });
}

// Marks an operation under way for its lifetime.
class OperationScope {
public:
    OperationScope() { g_operation_state = OperationState::under_way; }
    ~OperationScope()
    {
        g_operation_state = OperationState::idle;
        if (auto end = std::exchange(g_deferred_song_end, std::nullopt))
            hand_song_end_to_window_thread(*end);
    }
    OperationScope(OperationScope const&) = delete;
    OperationScope& operator=(OperationScope const&) = delete;
};

// A value as it goes into the request's query. The service's own ids are
// letters and digits and go out as they are; any byte that would end the
// value, add a key or break the request line (such as "&", "#", a blank, CR
// or LF) goes out percent-encoded instead.
Text query_value(Text const& value)
{
    static char const k_hex_digits[] = "0123456789ABCDEF";
    Text encoded;
    for (unsigned char byte : value) {
        bool const plain = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
            || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == ':' || byte == '/' || byte == ','
            || byte == ';' || byte == '@' || byte == '!' || byte == '*' || byte == '(' || byte == ')' || byte == '\'';
        if (plain) {
            encoded += static_cast<char>(byte);
        } else {
            encoded += '%';
            encoded += k_hex_digits[byte >> 4];
            encoded += k_hex_digits[byte & 0x0F];
        }
    }
    return encoded;
}

Text or_default(std::optional<Text> const& value, char const* fallback)
{
    return value.value_or("").empty() ? Text(fallback) : *value;
}

// Sends one report and replaces song_list with its reply.
void report(Text const& type, std::optional<Text> const& sid = std::nullopt,
    std::optional<Text> const& pt = std::nullopt)
{
    Text reply = request_playlist(type, sid, pt);
    parse_playlist(reply);
}

void fill_field_from_piece(SongRecord& record, Text const& piece)
{
    for (auto const& key : k_song_keys) {
        if (find_text(piece, key.key) != -1) {
            record.*key.field = substitute_text(piece, key.key, "", std::nullopt, std::nullopt, true);
            return;
        }
    }
}

}

Text request_playlist(Text const& type, std::optional<Text> const& sid, std::optional<Text> const& pt,
    std::optional<Text> const& channel, std::optional<Text> const& from)
{
    // Ten random hexadecimal digits, from a fresh seed.
    seed_random();
    Text r;
    for (int i = 0; i < 10; ++i)
        r += text_middle("0123456789abcdef", random_in_range(1, 16), 1);

    // Defaults.
    Text const sid_text = sid.value_or("");
    Text const pt_text = or_default(pt, "0.0");
    Text const channel_text = or_default(channel, "0");
    Text const from_text = or_default(from, "mainsite");

    // The URL.
    Text url = "http://" + Text(k_service_host) + "/j/mine/playlist?type=" + query_value(type)
        + "&sid=" + query_value(sid_text) + "&pt=" + query_value(pt_text) + "&channel=" + query_value(channel_text);
    if (!sid_text.empty())
        url += "&pb=64";
    url += "&from=" + query_value(from_text) + "&r=" + r;

    // The reply, from UTF-8 into GBK; its bytes are let go of as
    // soon as the conversion has no more need of them.
    ByteSet bytes = web::web_request(url);
    return web::utf8_bytes_to_text(std::move(bytes));
}

void parse_playlist(Text& reply)
{
    // The matcher, and the pieces of the current object.
    regex::RegexObject matcher;
    Array<Text> pieces;

    // Quotes and backslashes carry no meaning. The text between the two
    // steps goes at once: a large reply is not held once more while it is cut.
    {
        Text const without_quotes = replace_pairs(reply, std::nullopt, std::nullopt, std::nullopt, "\"", "");
        reply = replace_pairs(without_quotes, std::nullopt, std::nullopt, std::nullopt, "\\", "");
    }

    // The old list is gone whatever the reply holds.
    song_list.clear();

    // Find the song objects.
    if (!matcher.regex_create(k_song_object_pattern, reply, true))
        show_message_box("正则创建失败");

    // How many; a reply without any says so in a message box.
    int const match_count = matcher.regex_match_count();
    if (match_count == 0)
        show_message_box("匹配文本数量为0");

    // One record per object, up to the limit. Each starts from nine empty
    // texts, so no song takes a field of the song before it.
    int const song_count = std::min(match_count, k_song_list_limit);
    for (int i = 1; i <= song_count; ++i) {
        SongRecord record;
        pieces = split_by_delimiter(matcher.regex_submatch_text(i, 1), ",");
        for (auto const& piece : pieces)
            fill_field_from_piece(record, piece);
        song_list.append(std::move(record));
    }
}

Text replace_pairs(Text const& text, std::optional<int> count, std::optional<int> start,
    std::optional<bool> case_sensitive, Text const& find1, Text const& replacement1, std::optional<Text> const& find2,
    std::optional<Text> const& replacement2, std::optional<Text> const& find3, std::optional<Text> const& replacement3,
    std::optional<Text> const& find4, std::optional<Text> const& replacement4, std::optional<Text> const& find5,
    std::optional<Text> const& replacement5)
{
    int const from = start.value_or(0) == 0 ? 1 : *start;
    bool const exact = case_sensitive.value_or(false);
    std::pair<Text, Text> const pairs[] = {
        { find1, replacement1 },
        { find2.value_or(""), replacement2.value_or("") },
        { find3.value_or(""), replacement3.value_or("") },
        { find4.value_or(""), replacement4.value_or("") },
        { find5.value_or(""), replacement5.value_or("") },
    };
    Text result = text;
    for (auto const& [find, replacement] : pairs) {
        // A pair without a find text would only copy the text.
        if (!find.empty())
            result = substitute_text(result, find, replacement, from, count, exact);
    }
    return result;
}

void player_operation(int next, std::optional<int> like_op, std::optional<int> trash)
{
    if (g_operation_state == OperationState::under_way)
        return;
    OperationScope const operation;

    // Heart report: the song that plays goes on.
    if (like_op.value_or(0) != 0) {
        report(like_op == k_like ? k_report_like : k_report_unlike, current_sid, position_text());
        song_index = 0;
        return;
    }

    // Trash report.
    if (trash.value_or(0) == k_trash_song) {
        report(k_report_trash, current_sid, position_text());
        current_sid.clear();
        song_index = 0;
    }

    // Next song: a skip report, or a new list when no song of this one has
    // been started.
    if (next == k_next_song) {
        if (song_index == 0) {
            report(k_report_new_list);
        } else {
            report(k_report_skip, current_sid, position_text());
            current_sid.clear();
        }
        song_index = 0;
    }

    // Further list, once every song of this one has been started.
    if (song_index >= song_list.count()) {
        report(k_report_further_list, current_sid);
        song_index = 0;
    }

    // Play the next song of the list.
    song_index += 1;
    play_song(song_index);
}

bool operation_under_way() { return g_operation_state == OperationState::under_way; }

Text position_text()
{
    QWORD const bytes = BASS_ChannelGetPosition(stream_channel, BASS_POS_BYTE);
    double const seconds = BASS_ChannelBytes2Seconds(stream_channel, bytes);
    return format_number(seconds, 1, false);
}

void on_song_end(std::uint32_t sync, std::uint32_t channel, std::uint32_t data, void* user)
{
    if (operation_under_way()) {
        g_deferred_song_end = SongEnd { sync, channel, data, user };
        return;
    }
    if (channel == 0 || channel != stream_channel)
        return;
    player_operation(/*next=*/0);
}

void song_end_sync_proc(std::uint32_t sync, std::uint32_t channel, std::uint32_t data, void* user)
{
    hand_song_end_to_window_thread(SongEnd { sync, channel, data, user });
}

}
