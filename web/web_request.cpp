#include "web/web_request.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/runtime/memory_file.h"
#include "platform/runtime/message_pump.h"
#include "platform/runtime/number_commands.h"
#include "platform/runtime/text_commands.h"
#include "platform/user32/message_wait.h"
#include "web/request_block.h"
#include "web/web_request_worker.h"
#include "web/web_request_worker_link.h"

namespace web {

using namespace runtime;
using namespace kernel32;

Text const k_web_request_timeout_text
    = "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长一些。";

namespace {

constexpr std::int64_t k_default_limit_ms = 60000;

// The memory file of each worker that a web_request waits for, by its thread.
std::mutex g_workers_mutex;
std::map<HANDLE, int> g_worker_files;

void remember_worker(HANDLE thread, int file)
{
    std::lock_guard lock(g_workers_mutex);
    g_worker_files[thread] = file;
}

void forget_worker_thread(HANDLE thread)
{
    std::lock_guard lock(g_workers_mutex);
    g_worker_files.erase(thread);
}

}

ByteSet web_request(Text& url, std::optional<int> method, std::optional<Text> const& proxy,
    std::optional<Text> const& headers, std::optional<ByteSet> const& body, std::optional<Text> const& cookies,
    std::optional<int> timeout_s, std::optional<bool> forbid_redirect, std::optional<bool> skip_cookie_store,
    std::optional<bool> no_auto_cookies)
{
    // A URL of blanks only asks for nothing.
    if (trim_spaces(url) == "")
        return {};

    // A URL without scheme becomes an "http://" one, for the caller too.
    if (text_left(url, 7) != "http://" && text_left(url, 8) != "https://")
        url = "http://" + url;

    // The request as a block of nine items.
    WebRequestBlock const block = make_request_block(url, method.value_or(0), proxy.value_or(""),
        headers.value_or(""), body.value_or(ByteSet()), cookies.value_or(""), forbid_redirect.value_or(false),
        skip_cookie_store.value_or(false), no_auto_cookies.value_or(false));

    // The block goes to the worker in a memory file.
    int const file = create_memory_file();
    if (!write_request_block(file, block)) {
        close_file_number(file);
        return {};
    }

    // Start the worker. One that cannot be started gives an empty result at once.
    HANDLE const thread = start_worker(file);
    if (!thread) {
        close_file_number(file);
        return {};
    }

    // The deadline, on a monotonic clock.
    std::int64_t const start = monotonic_milliseconds();
    std::int64_t const limit = timeout_s ? static_cast<std::int64_t>(*timeout_s * 1000.0) : k_default_limit_ms;

    // Wait for the worker while this thread's messages are dispatched. Each
    // wait is given the time that remains, so that the whole call ends within
    // its limit.
    std::uint32_t r = WAIT_FAILED;
    for (;;) {
        std::int64_t remaining = std::clamp<std::int64_t>(limit - (monotonic_milliseconds() - start), 0, INFINITE - 1);
        r = user32::MsgWaitForMultipleObjects(1, &thread, false, static_cast<std::uint32_t>(remaining),
            user32::QS_ALLEVENTS);
        std::int64_t const now = monotonic_milliseconds();
        if (now - start >= limit)
            r = WAIT_TIMEOUT;
        pump_pending_messages();
        if (r == WAIT_OBJECT_0 || r == WAIT_TIMEOUT)
            break;
    }

    // Time-out: the worker is given up, never read.
    if (r == WAIT_TIMEOUT) {
        kill_thread(thread);
        CloseHandle(thread);
        close_file_number(file);
        return to_byte_set(k_web_request_timeout_text);
    }

    // Done: the worker wrote the reply body over the block's URL item.
    forget_worker_thread(thread);
    WebRequestBlock reply;
    bool const read = read_request_block(file, reply);
    close_file_number(file);
    CloseHandle(thread);
    return read ? std::move(reply.item(k_item_url)) : ByteSet();
}

HANDLE start_worker(int file)
{
    expect_worker(file);
    std::uint32_t thread_id = 0;
    HANDLE const thread = start_thread(web_request_thread_entry, file, &thread_id);
    if (!thread) {
        forget_worker(file);
        return nullptr;
    }
    remember_worker(thread, file);
    return thread;
}

HANDLE start_thread(LPTHREAD_START_ROUTINE routine, std::optional<std::intptr_t> param, std::uint32_t* thread_id)
{
    return CreateThread(routine, param.value_or(0), thread_id);
}

bool kill_thread(HANDLE thread_handle)
{
    int file = 0;
    {
        std::lock_guard lock(g_workers_mutex);
        auto found = g_worker_files.find(thread_handle);
        if (found == g_worker_files.end())
            return false;
        file = found->second;
        g_worker_files.erase(found);
    }
    give_up_worker(file);
    return true;
}

std::uint32_t web_request_thread_entry(std::intptr_t param)
{
    web_request_worker(static_cast<int>(param));
    return 0;
}

}
