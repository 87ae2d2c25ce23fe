/*
 * Builds the fixed demo list of ten songs, each given positionally as sid, title, artist, album,
 * company, year, liked flag and tune number.
 */
#include "tools/radio_service/demo_catalogue.h"

namespace radio {

std::vector<DemoSong> demo_catalogue()
{
    // Tune numbers run from 0 to 9 in sid order, so each cover gets a different hue. Sids 1002 and
    // 1007 start liked.
    return {
        { "1001", "春风十里", "晚风乐队", "山海之间", "岚桐唱片", "2009", false, 0 },
        { "1002", "Paper Lanterns", "The Quiet Harbour", "Night Ferry", "Lantern Records", "2011", true, 1 },
        { "1003", "月光小夜曲", "林清", "夜航", "岚桐唱片", "2008", false, 2 },
        { "1004", "Morning Tram", "Ada Birch", "Small Hours", "Greenline Music", "2012", false, 3 },
        { "1005", "青石板路", "苏小雨", "江南旧梦", "白鹭音乐", "2010", false, 4 },
        { "1006", "Slow River", "Marlow and Finch", "Driftwood", "Greenline Music", "2007", false, 5 },
        { "1007", "风筝", "周一鸣", "Kite Songs", "白鹭音乐", "2013", true, 6 },
        { "1008", "Amber Window", "Lina Moreau", "雨后的城市", "Lantern Records", "2014", false, 7 },
        { "1009", "屋顶上的猫", "City Pigeons", "屋顶", "岚桐唱片", "2012", false, 8 },
        { "1010", "Little Compass", "北岛航线", "Far North", "白鹭音乐", "2015", false, 9 },
    };
}

} // namespace radio
