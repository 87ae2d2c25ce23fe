/*
 * Converts the runtime's GBK texts to Qt strings and back, going through UTF-16 in both
 * directions.
 */
#pragma once

// GBK texts at the Qt edge.

#include <QString>

#include "platform/codepage/gbk_text.h"

namespace ui_kit {

inline QString to_qstring(runtime::Text const& text)
{
    return QString::fromStdU16String(codepage::gbk_to_utf16(text));
}

inline runtime::Text from_qstring(QString const& text)
{
    return codepage::utf16_to_gbk(text.toStdU16String());
}

}
