/*
 * Builds, writes and reads the block of request fields stored in a runtime file. Each field
 * becomes a byte set: method 1 becomes POST and any other value GET, and each flag becomes the
 * text of whether it is nonzero.
 */
#include "web/request_block.h"

#include "platform/runtime/memory_file.h"
#include "platform/runtime/text_commands.h"

namespace web {

using namespace runtime;

WebRequestBlock make_request_block(Text const& url, int method, Text const& proxy, Text const& headers,
    ByteSet const& body, Text const& cookies, int forbid_redirect, int skip_cookie_store, int no_auto_cookies)
{
    return WebRequestBlock {
        to_byte_set(url),
        to_byte_set(method == 1 ? "POST" : "GET"),
        to_byte_set(proxy),
        to_byte_set(headers),
        body,
        to_byte_set(cookies),
        to_byte_set(value_to_text(forbid_redirect != 0)),
        to_byte_set(value_to_text(skip_cookie_store != 0)),
        to_byte_set(value_to_text(no_auto_cookies != 0)),
    };
}

Text block_item_text(WebRequestBlock const& block, WebRequestItem item) { return value_to_text(block.item(item)); }

bool write_request_block(int file, WebRequestBlock const& block)
{
    // Rewinding first makes the block always start at the beginning of the file.
    return rewind_file(file) && write_values(file, block);
}

bool read_request_block(int file, WebRequestBlock& block)
{
    WebRequestBlock read(k_request_block_items);
    // The read goes into a fresh block of k_request_block_items, which is moved into `block` only
    // on success, so a failed read leaves the caller's block unchanged.
    if (!rewind_file(file) || !read_values(file, read))
        return false;
    block = std::move(read);
    return true;
}

}
