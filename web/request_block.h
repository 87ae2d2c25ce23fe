#pragma once

// The request block: the nine byte sets that web_request and its worker
// exchange through an in-memory file. Written by web_request before the
// worker starts, read and written back once by the worker, read again by
// web_request after the worker has ended; the order alone hands it over.
//
// File layout: the nine items from offset 0, each a 32-bit little-endian byte
// count followed by its bytes; no header, count or terminator.

#include "platform/runtime/types.h"

namespace web {

using runtime::ByteSet;
using runtime::Text;

// Item numbers (1-based) of the block.
enum WebRequestItem {
    k_item_url = 1,               // the URL; on the way back, the reply body
    k_item_verb = 2,              // "GET" or "POST"
    k_item_proxy = 3,             // proxy host:port; empty for a direct connection
    k_item_headers = 4,           // extra header lines, each ended by CR LF
    k_item_body = 5,              // the POST data
    k_item_cookies = 6,           // one Cookie header value
    k_item_forbid_redirect = 7,   // "真" or "假"
    k_item_skip_cookie_store = 8, // "真" or "假"
    k_item_no_auto_cookies = 9,   // "真" or "假"
};
constexpr int k_request_block_items = 9;

// Always nine items.
using WebRequestBlock = runtime::Array<ByteSet>;

// The block of one request: a `method` of 1 is "POST", any other "GET"; a
// non-zero flag is "真" (D5 E6), 0 is "假" (BC D9); texts as their bytes.
WebRequestBlock make_request_block(Text const& url, int method, Text const& proxy, Text const& headers,
    ByteSet const& body, Text const& cookies, int forbid_redirect, int skip_cookie_store, int no_auto_cookies);

// An item taken as text: its bytes up to the first NUL.
Text block_item_text(WebRequestBlock const& block, WebRequestItem item);

// Rewinds the file and writes the block from offset 0. False when the file
// is not open or cannot grow.
bool write_request_block(int file, WebRequestBlock const& block);

// Rewinds the file and reads nine items. False, with `block` untouched, when
// the file does not hold nine complete items.
bool read_request_block(int file, WebRequestBlock& block);

}
