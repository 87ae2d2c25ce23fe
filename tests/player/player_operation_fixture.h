/*
 * Everything here revolves around globals shared with the player: player state such as song_list,
 * song_index, current_sid, stream_channel and end_sync is reset for each test after its window
 * loads, and any stream still open is stopped and freed in teardown before the window goes and the
 * service stops. The audio library is started once for the whole suite and freed after its last
 * test. The helpers read the service's request log, filtered to playlist requests, and reach unit
 * properties of the main window.
 */
#pragma once

// The player's window loaded without its start-up, the audio library started,
// and the stand-in radio service on the port that this test program's player
// is built to ask (SERVICE_PORT; the program runs in a loopback network of its
// own). Each test drives the player operation and the handlers itself; message
// boxes are answered at once and kept.

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/bass/bass.h"
#include "platform/runtime/message_pump.h"
#include "platform/runtime_window/application.h"
#include "platform/runtime_window/message_box.h"
#include "platform/runtime_window/unit_access.h"
#include "platform/runtime_window/window_loader.h"
#include "platform/ui_kit/qt_text.h"
#include "player/player_state.h"
#include "player/window_design.h"
#include "tests/player/player_runtime.h"
#include "tests/support/pump_until.h"
#include "tools/radio_service/radio_service.h"

namespace player_test {

using test_support::pump_until;

// What one message box was asked to show; the defaulted equality lets a test compare the whole
// kept vector with an expected one.
struct Message {
    runtime::Text text;
    runtime::Text title;
    bool operator==(Message const&) const = default;
};

// GBK form of the service's UTF-8 texts.
inline runtime::Text gbk(std::string const& utf8) { return ui_kit::from_qstring(QString::fromStdString(utf8)); }

class PlayerOperationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        start_player_runtime("player_operation_test");
        // Opens the default device at 44100 Hz once per suite, so every test shares the same
        // library instance until TearDownTestSuite frees it.
        bass::BASS_Init(-1, 44100, 0, 0, nullptr);
    }

    static void TearDownTestSuite() { bass::BASS_Free(); }

    void SetUp() override
    {
        using namespace player;
        // The responder captures this fixture, so each test's boxes land in its own vector;
        // TearDown clears it so no later box reaches a destroyed fixture.
        runtime::set_message_box_responder([this](runtime::MessageBoxRequest const& request) {
            messages.push_back({ request.text, request.title });
            return runtime::IDOK;
        });
        runtime::load_start_window(k_main_window);
        // These globals outlive a test in the process, so they are zeroed here, after the window
        // has loaded, for each test to start with no list and no stream.
        song_list.clear();
        song_index = 0;
        current_sid.clear();
        stream_channel = 0;
        end_sync = 0;
        radio::RadioServiceOptions options;
        options.port = SERVICE_PORT;
        // Songs of two seconds keep playback tests short and give the total-time label its
        // expected value.
        options.song_seconds = 2;
        options.log_file = "/dev/null";
        // A value returned by start means the service did not start, and the assertion then ends
        // the test before it runs.
        ASSERT_EQ(service.start(options), std::nullopt);
    }

    void TearDown() override
    {
        using namespace player;
        // Only a non-zero handle is stopped and freed, so a test that never opened a stream leaves
        // nothing to release.
        if (stream_channel != 0) {
            bass::BASS_ChannelStop(stream_channel);
            bass::BASS_StreamFree(stream_channel);
        }
        runtime::destroy_window(k_main_window);
        runtime::pump_pending_messages();
        service.stop();
        runtime::set_message_box_responder(nullptr);
    }

    std::vector<radio::LoggedRequest> playlist_requests() const
    {
        std::vector<radio::LoggedRequest> requests;
        // Keeps the service's order of arrival, so the last element is the most recent playlist
        // request.
        for (auto& request : service.request_log()) {
            if (request.path == "/j/mine/playlist")
                requests.push_back(request);
        }
        return requests;
    }

    std::vector<std::string> report_types() const
    {
        std::vector<std::string> types;
        for (auto const& request : playlist_requests())
            types.push_back(request.value("type").value_or("?"));
        return types;
    }

    static runtime::UnitValue read(std::uint32_t unit, int property)
    {
        return runtime::read_unit_property(player::k_main_window, unit, property, -1);
    }

    static void write(std::uint32_t unit, int property, runtime::UnitValue const& value)
    {
        runtime::write_unit_property(player::k_main_window, unit, property, -1, value);
    }

    static bool stream_is_released(bass::HSTREAM stream)
    {
        // A position of -1 is the library's error result, taken here to mean the handle no longer
        // refers to a live stream.
        return bass::BASS_ChannelGetPosition(stream, bass::BASS_POS_BYTE) == static_cast<bass::QWORD>(-1);
    }

    // at throws when the index is outside the service's catalogue.
    std::string sid_of_catalogue_song(int index) const { return service.catalogue().at(index).sid; }

    radio::RadioService service;
    std::vector<Message> messages;
};

}
