#include "app/world/module/account/AccountBindHelper.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <thread>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/network/support/fake_http_layer.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/account/gm_req_define.h"
#include "engine/platform/device.h"
#include "support/app_fixture.h"

#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER
#include "game_server/lib/account_service.h"
#endif

namespace {

using network_test::FakeHttpLayer;
using nlohmann::json;

constexpr const char* kKey = "s3cret-account-key";
constexpr const char* kBase = "http://accounts.test";
// The space and the # make the raw id differ from its encoded form, dev+one%231, so signing the
// wrong one of the two would show.
constexpr const char* kDevice = "dev one#1";

// HMAC-SHA256 as lowercase hex, written here apart from the client's.
std::string hmacHex(const std::string& key, const std::string& text) {
    // Room for the largest digest OpenSSL can produce; HMAC sets n to the real length, 32 bytes
    // for SHA-256, which gives 64 hex characters.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), out, &n);
    std::string hex;
    // Two hex digits and the terminating null that snprintf writes.
    char two[3];
    for (unsigned int i = 0; i < n; ++i) {
        // The zero padding keeps two characters per byte: 0x0a becomes "0a", not "a".
        std::snprintf(two, sizeof two, "%02x", out[i]);
        hex += two;
    }
    return hex;
}

// The callbacks below append one string per outcome to calls, so comparing the whole vector checks
// which callback ran, with what value and how often.
class AccountBindHelperTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The whole config is assigned first; set any earlier, the account URL and the key would
        // be overwritten by it.
        Global::beginRun().config = testConfig().tableFor("linux");
        global().config.set("CONFIG_ACCOUNT_URL", kBase);
        global().config.set("CONFIG_ACCOUNT_SIGN_KEY", kKey);
        engine::Device::instance().setDeviceId(kDevice);
        auto layer = std::make_unique<FakeHttpLayer>();
        // The pointer is taken before the move, because layer is null afterwards while the object
        // itself stays at the same address.
        http = layer.get();
        helper = std::make_unique<AccountBindHelper>(std::move(layer));
    }
    void TearDown() override {
        // The helper goes before the base fixture takes down what it was built on. The layer was
        // handed over to it, so http must not be used from here on.
        helper.reset();
        AppTest::TearDown();
    }

    // Answers the newest request with status 200 and the body.
    void reply(const json& body, int status = 200) { http->answer(http->last().id, status, "", body.dump()); }
    std::string lastUrl() const { return http->last().request.url; }
    // Reads the fixture's clock, so the text equals the time in a request as long as the clock is
    // not advanced between the two.
    std::string time() const { return std::to_string(clock.nowSeconds()); }
    std::vector<std::string> logLinesWith(const std::string& part) const {
        std::vector<std::string> found;
        for (const auto& l : logLines)
            if (l.find(part) != std::string::npos) found.push_back(l);
        return found;
    }

    FakeHttpLayer* http = nullptr;
    std::unique_ptr<AccountBindHelper> helper;
    std::vector<std::string> calls;
    // A refusal without a number arrives as an empty optional and is recorded as "error none",
    // which keeps it apart from any real code.
    AccountBindHelper::ErrorCallback onError = [this](std::optional<int> code) {
        calls.push_back("error " + (code ? std::to_string(*code) : std::string("none")));
    };
    // The uid is recorded as JSON, so the number 7 gives "login 7" while the text "7" would keep
    // its quotes and fail the comparison.
    AccountBindHelper::LoginSuccess onLogin = [this](const json& uid) { calls.push_back("login " + uid.dump()); };
    AccountBindHelper::DoneSuccess onDone = [this] { calls.push_back("done"); };
};

TEST_F(AccountBindHelperTest, EveryRequestCarriesItsKeysInOrderAndASignatureOverTheUnencodedValues) {
    // The samples hold characters that must be escaped in a query: + becomes %2B, @ becomes %40, /
    // becomes %2F, # becomes %23, & becomes %26, and a space becomes +.
    const std::string gmail = "ann.b+slots@mail.test", gid = "g/1", name = "Ann #1 & co";
    const std::string dev = "dev+one%231", t = time();
    struct Case {
        std::string url;
        std::string path;
        std::string ownKeys;  // encoded, between deviceid and time
        std::string signing;  // the signed text after the time
    };
    // The signed order differs from the URL order. The URL starts with deviceid, but the signed
    // text for Google is time, gmail, device, gid, and for Facebook and Game Center it is time,
    // id, device. The names sent with the two binds appear in the URL and not in the signed text.
    const Case cases[] = {
        {helper->device_login_url(), "/account/devicelogin", "", kDevice},
        {helper->google_login_url(gmail, gid), "/account/googlelogin", "&gmail=ann.b%2Bslots%40mail.test&gid=g%2F1",
         gmail + "&" + kDevice + "&" + gid},
        {helper->fb_login_url("fb 9"), "/account/fblogin", "&fbid=fb+9", "fb 9&" + std::string(kDevice)},
        {helper->gamecenter_login_url("G:1"), "/account/gclogin", "&id=G%3A1", "G:1&" + std::string(kDevice)},
        {helper->check_google_url(gmail, gid), "/account/checkgooglebind", "&gmail=ann.b%2Bslots%40mail.test&gid=g%2F1",
         gmail + "&" + kDevice + "&" + gid},
        {helper->check_fb_url("fb9"), "/account/checkfbbind", "&fbid=fb9", "fb9&" + std::string(kDevice)},
        {helper->check_gamecenter_url("G1"), "/account/checkgcbind", "&id=G1", "G1&" + std::string(kDevice)},
        {helper->google_bind_url(gmail, gid), "/account/googlebind", "&gmail=ann.b%2Bslots%40mail.test&gid=g%2F1",
         gmail + "&" + kDevice + "&" + gid},
        {helper->fb_bind_url("fb9", name), "/account/fbbind", "&fbid=fb9&fbname=Ann+%231+%26+co",
         "fb9&" + std::string(kDevice)},
        {helper->gamecenter_bind_url("G1", name), "/account/gcbind", "&id=G1&name=Ann+%231+%26+co",
         "G1&" + std::string(kDevice)},
        {helper->google_unbind_url(), "/account/googleunbind", "", kDevice},
        {helper->fb_unbind_url(), "/account/fbunbind", "", kDevice},
        {helper->gamecenter_unbind_url(), "/account/gcunbind", "", kDevice},
        {helper->newgame_url(), "/account/new", "", kDevice},
        {helper->update_olddevice_url(), "/account/olddevice", "", kDevice},
    };
    for (const Case& c : cases) {
        // For fb_login_url("fb 9") the signed text is the time followed by "&fb 9&dev one#1", with
        // the raw space and #, while the URL carries fb+9 and dev+one%231.
        const std::string sign = hmacHex(kKey, t + "&" + c.signing);
        EXPECT_EQ(c.url, std::string(kBase) + c.path + "?deviceid=" + dev + c.ownKeys + "&time=" + t + "&sign=" + sign)
            << c.path;
    }
}

TEST_F(AccountBindHelperTest, WithoutASigningKeyNothingIsSentAndTheKeyIsNeverLogged) {
    // One request with the key in place shows that sending works; the count of 1 must then stay as
    // it is once the key is empty.
    helper->fb_login("f1", onLogin, onError);
    EXPECT_EQ(http->sent.size(), 1u);
    for (const auto& line : logLines) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    global().config.set("CONFIG_ACCOUNT_SIGN_KEY", "");
    helper->device_login(onLogin, onError);
    helper->fb_bind("f1", "Ann", onDone, onError);
    EXPECT_EQ(http->sent.size(), 1u);
    EXPECT_EQ(logLinesWith("no signing key").size(), 2u);
    // The first request was left unanswered and the other two were dropped with a log line, so no
    // callback has run, not even onError.
    EXPECT_TRUE(calls.empty());
}

TEST_F(AccountBindHelperTest, ALoginReplyKeepsTheIdentitiesAndSetsEachBoundFlagFromItsId) {
    // Old Facebook values are put in first, so the empty fbid and the missing name in the reply
    // have something to replace.
    helper->set_fb("old", "Old");
    helper->google_login("a@b.c", "g1", onLogin, onError);
    EXPECT_EQ(http->last().request.method, engine::HttpMethod::Get);
    reply({{"result", "ok"},
           {"info", {{"uid", 7}, {"gmail", "a@b.c"}, {"gid", "g1"}, {"fbid", ""}, {"gamecentername", "C"}}}});
    EXPECT_EQ(calls, std::vector<std::string>{"login 7"});
    EXPECT_TRUE(helper->m_isBindGoogle);
    EXPECT_FALSE(helper->m_isBindFaceBook);
    // The reply brings a Game Center name but no id; the flag follows the id alone, although the
    // name is kept.
    EXPECT_FALSE(helper->m_isBindGameCenter);
    EXPECT_EQ(helper->m_gmail, "a@b.c");
    EXPECT_EQ(helper->m_fbId, "");
    EXPECT_EQ(helper->m_fbName, "") << "a missing text counts as empty";
    EXPECT_EQ(helper->m_gameCenterName, "C");
}

TEST_F(AccountBindHelperTest, LoginFailuresReportTheServiceNumberOrTheFailedRequestCode) {
    const std::string err = std::to_string(REQ_ERROR_CODE::Err_Req_Error);
    struct Case {
        int status;
        std::string body;
        std::string expected;
    };
    // An error's info counts as a code when it is a number or a text holding one. Other replies
    // that cannot be used, such as an ok without info, a body without a result, or a good body
    // under status 500, end in Err_Req_Error.
    const Case cases[] = {
        {200, R"({"result":"error","info":"12"})", "error 12"},
        {200, R"({"result":"error","info":13})", "error 13"},
        {200, R"({"result":"error","info":"busy"})", "error " + err},
        {200, R"({"result":"error"})", "error " + err},
        {200, R"({"info":{"uid":1}})", "error " + err},
        {200, "<html>", "error " + err},
        {200, R"({"result":"ok"})", "error " + err},
        {500, R"({"result":"ok","info":{"uid":1}})", "error " + err},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the one-element comparison below also proves that exactly one
        // callback ran.
        calls.clear();
        helper->device_login(onLogin, onError);
        http->answer(http->last().id, c.status, "", c.body);
        EXPECT_EQ(calls, std::vector<std::string>{c.expected}) << c.status << " " << c.body;
    }
    EXPECT_FALSE(logLinesWith("malformed reply: <html>").empty());
    EXPECT_FALSE(logLinesWith("answered status 500").empty());

    // Unlike status 500 above, here no HTTP answer arrives at all. Only the log tells of it, so a
    // caller must not count on a callback after every login.
    calls.clear();
    helper->device_login(onLogin, onError);
    http->failWithoutAnswer(http->last().id);
    EXPECT_TRUE(calls.empty()) << "a transport failure reaches neither callback";
    EXPECT_FALSE(logLinesWith("error 7: Couldn't connect to server").empty());
}

TEST_F(AccountBindHelperTest, ABindCheckTellsBoundFromTheTextZero) {
    struct Case {
        int status;
        std::string body;
        std::string expected;
    };
    // Only the text "0" means not bound. The number 0 and a missing info both count as bound, so
    // the type matters as well as the value. Failures go to an error callback that carries no
    // code.
    const Case cases[] = {
        {200, R"({"result":"ok","info":"0"})", "bound false"},
        {200, R"({"result":"ok","info":"1"})", "bound true"},
        {200, R"({"result":"ok"})", "bound true"},
        {200, R"({"result":"ok","info":0})", "bound true"},
        {200, R"({"result":"error","info":"0"})", "check error"},
        {200, "[]", "check error"},
        {404, "", "check error"},
    };
    for (const Case& c : cases) {
        calls.clear();
        helper->check_fb_bind(
            "f1", [this](bool bound) { calls.push_back(bound ? "bound true" : "bound false"); },
            [this] { calls.push_back("check error"); });
        http->answer(http->last().id, c.status, "", c.body);
        EXPECT_EQ(calls, std::vector<std::string>{c.expected}) << c.body;
    }
}

TEST_F(AccountBindHelperTest, BindUnbindAndNewGameRepliesAndTheirRefusals) {
    const std::string err = std::to_string(REQ_ERROR_CODE::Err_Req_Error);
    struct Case {
        std::string body;
        std::string expected;
    };
    // Info that is present but holds no number gives an error without a code, "error none",
    // whereas missing info gives Err_Req_Error. Logins differ here: "busy" there ends in
    // Err_Req_Error.
    const Case binds[] = {
        {R"({"result":"ok"})", "done"},
        {R"({"result":"error"})", "error " + err},
        {R"({"result":"error","info":"4"})", "error 4"},
        {R"({"result":"error","info":"taken"})", "error none"},
        {"null", "error " + err},
    };
    for (const Case& c : binds) {
        // The same reply is tried on a bind and on an unbind, which must treat it alike.
        for (int kind = 0; kind < 2; ++kind) {
            calls.clear();
            if (kind == 0)
                helper->gamecenter_bind("c1", "Cee", onDone, onError);
            else
                helper->google_unbind(onDone, onError);
            http->answer(http->last().id, 200, "", c.body);
            EXPECT_EQ(calls, std::vector<std::string>{c.expected}) << c.body;
        }
    }
    EXPECT_FALSE(helper->m_isBindGameCenter) << "a bind reply leaves the local identities alone";

    // A successful new game hands over the whole info object, not just the uid, and so an ok
    // without info is an error. Its refusals follow the bind rules: [1] is present but no number,
    // so no code is passed.
    const Case newgames[] = {
        {R"({"result":"ok","info":{"uid":9}})", "new {\"uid\":9}"},
        {R"({"result":"ok"})", "error " + err},
        {R"({"result":"error","info":5})", "error 5"},
        {R"({"result":"error","info":[1]})", "error none"},
    };
    for (const Case& c : newgames) {
        calls.clear();
        helper->newgame([this](const json& info) { calls.push_back("new " + info.dump()); }, onError);
        http->answer(http->last().id, 200, "", c.body);
        EXPECT_EQ(calls, std::vector<std::string>{c.expected}) << c.body;
    }
}

TEST_F(AccountBindHelperTest, AnOldDeviceIsFlaggedOnceAndReportedEveryTime) {
    const json old = {{"result", "ok"}, {"info", {{"uid", 1}, {"olddevice", "1"}}}};
    helper->device_login(onLogin, onError);
    reply(old);
    EXPECT_TRUE(helper->m_isOldDevice);
    EXPECT_TRUE(userdata_util::get_bool(USERDATA_KEY_BOOL_OLD_DEVICE));
    // The login itself and the report that its reply set off.
    ASSERT_EQ(http->sent.size(), 2u);
    EXPECT_NE(lastUrl().find("/account/olddevice?"), std::string::npos);
    reply({{"result", "ok"}});
    EXPECT_FALSE(logLinesWith("old-device report answered").empty());

    userdata_util::save_bool(USERDATA_KEY_BOOL_OLD_DEVICE, false);  // shows whether it is written again
    helper->device_login(onLogin, onError);
    reply(old);
    EXPECT_FALSE(userdata_util::get_bool(USERDATA_KEY_BOOL_OLD_DEVICE)) << "flagged already: nothing written";
    // Two logins and two reports. The report does not depend on the stored flag, while the write
    // to the store does.
    EXPECT_EQ(http->sent.size(), 4u) << "one more report";

    // Stored again because the step above cleared it; a new helper then has to pick it up while
    // being built, before any request.
    userdata_util::save_bool(USERDATA_KEY_BOOL_OLD_DEVICE, true);
    AccountBindHelper next(std::make_unique<FakeHttpLayer>());
    EXPECT_TRUE(next.m_isOldDevice) << "the flag survives in the settings store";
}

TEST_F(AccountBindHelperTest, RepliesForAGoneHelperReachNothing) {
    helper->device_login(onLogin, onError);
    // The completion callback is copied out while the layer still exists, since the next line
    // destroys the helper along with it. Calling the copy afterwards plays a reply that arrives
    // too late.
    auto request = http->open.begin()->second.onComplete;
    helper.reset();
    engine::HttpResponse response;
    // A complete, successful login reply, so the silence can only come from the helper being gone
    // and not from a bad answer.
    response.status = 200;
    response.body = R"({"result":"ok","info":{"uid":1}})";
    request(response);
    EXPECT_TRUE(calls.empty());
}

TEST_F(AccountBindHelperTest, AccountTextsAndTheBoundTestOfEachPlatform) {
    using Parsed = std::pair<bool, std::vector<std::string>>;
    // A text must contain a # to count as an account; the parts between the signs are returned as
    // they are. "id#tok#Ann B#" gives four parts, the last one empty because of the trailing sign.
    EXPECT_EQ(AccountBindHelper::parse_account(""), (Parsed{false, {}}));
    EXPECT_EQ(AccountBindHelper::parse_account("0"), (Parsed{false, {}}));
    EXPECT_EQ(AccountBindHelper::parse_account("abc"), (Parsed{false, {}}));
    EXPECT_EQ(AccountBindHelper::parse_account("id#token"), (Parsed{true, {"id", "token"}}));
    EXPECT_EQ(AccountBindHelper::parse_account("id#tok#Ann B#"), (Parsed{true, {"id", "tok", "Ann B", ""}}));

    helper->set_fb("f", "F");
    helper->set_gamecenter("c", "C");
    EXPECT_FALSE(helper->is_bind()) << "the desktop is never bound";
    // The identities stay the same while the platform name changes, so the different answers come
    // from the platform's own rule.
    engine::Device::instance().setPlatformName("ios");
    EXPECT_TRUE(helper->is_bind());
    engine::Device::instance().setPlatformName("android");
    EXPECT_TRUE(helper->is_bind());
    helper->reset_fb();
    EXPECT_FALSE(helper->is_bind()) << "Game Center does not count on Android";
    helper->set_google("g", "m");
    EXPECT_TRUE(helper->is_bind());
    helper->reset();
    EXPECT_FALSE(helper->m_isBindGoogle || helper->m_isBindFaceBook || helper->m_isBindGameCenter);
    EXPECT_EQ(helper->m_gmail, "");
}

#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER
// The client against the stand-in account service, over loopback HTTP.
TEST_F(AccountBindHelperTest, TheStandInAcceptsTheSignedRequestsAndAnswersThem) {
    game_server::AccountServiceOptions options;
    // Port 0 lets the system choose a free port; the real number is read from the service once it
    // has started.
    options.port = 0;
    options.signKey = kKey;
    game_server::AccountService service(options);
    ASSERT_TRUE(service.start());
    global().config.set("CONFIG_ACCOUNT_URL", "http://127.0.0.1:" + std::to_string(service.port()));
    auto engineLayer = std::make_unique<EngineHttpLayer>();
    // Taken before the layer is moved into live. The reference stays valid because the client goes
    // on living inside the layer that live now owns.
    engine::HttpClient& client = engineLayer->client();
    AccountBindHelper live(std::move(engineLayer));
    // The client is pumped on this thread, so replies arrive only inside this loop. count is the
    // total number of entries in calls since the start, which is why the waits go up by one. After
    // ten seconds it returns false, and the assertion around it stops the test.
    auto waitFor = [&](std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (calls.size() < count && std::chrono::steady_clock::now() < deadline) {
            client.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return calls.size() >= count;
    };

    // Marked before the login, so that its reply flags the device and makes the helper send the
    // extra report.
    service.markOldDevice(kDevice);
    live.device_login(onLogin, onError);
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(calls.back(), "login 1001");
    EXPECT_TRUE(live.m_isOldDevice);
    live.fb_bind("fb 9", "Ann #1 & co", onDone, onError);
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(calls.back(), "done");
    // The error callback records nothing, so a failed check would show as waitFor(3) running out
    // of time.
    live.check_fb_bind(
        "fb 9", [this](bool bound) { calls.push_back(bound ? "bound" : "free"); }, [] {});
    ASSERT_TRUE(waitFor(3));
    EXPECT_EQ(calls.back(), "bound");
    live.fb_login("fb 9", onLogin, onError);
    ASSERT_TRUE(waitFor(4));
    EXPECT_EQ(calls.back(), "login 1001");
    EXPECT_TRUE(live.m_isBindFaceBook);
    EXPECT_EQ(live.m_fbName, "Ann #1 & co") << "the name reached the service intact";

    const auto received = service.received();
    // Device login, old-device report, bind, check and Facebook login make five.
    ASSERT_GE(received.size(), 5u);  // with the old-device report
    for (const auto& r : received) {
        EXPECT_TRUE(r.signOk) << r.path;
        EXPECT_TRUE(r.orderOk) << r.path;
    }
    // Changed under a running helper: the next request is signed with the new key, while the
    // service still holds the old one.
    global().config.set("CONFIG_ACCOUNT_SIGN_KEY", "a wrong key");
    live.fb_unbind(onDone, onError);
    ASSERT_TRUE(waitFor(5));
    EXPECT_EQ(calls.back(), "error 1") << "the stand-in refuses a wrong signature";
}
#endif

}  // namespace
