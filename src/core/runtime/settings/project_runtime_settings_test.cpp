/*
 * Checks how the settings join the content identity, refuse to do so without their two content
 * inputs, and copy themselves into launch options. Tests of a complete identity start from
 * WithContent, which supplies both inputs; the refusal tests start from default settings and leave
 * at least one out.
 */
#include "core/runtime/settings/project_runtime_settings.hpp"

#include "core/foundation/errors.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace Quorvane::Pellowick::Runtime {
namespace {

const std::string TableHash(64, 'a');
// The colon is part of the tag, since AssetCatalogHash puts no separator in front of it.
const std::string ModerationTag = ":textfilter2-" + std::string(64, '0');

ProjectRuntimeSettings WithContent() {
    ProjectRuntimeSettings settings;
    settings.SetBalanceTableHash(TableHash);
    settings.SetTextModerationCompatibilityTag(ModerationTag);
    return settings;
}

TEST(ProjectRuntimeSettings, TheContentIdentityHasItsDocumentedShape) {
    const std::string identity = WithContent().AssetCatalogHash();
    // The feature tag is spelled out instead of read from the constant, so changing the constant
    // fails here. The string ends with the moderation tag, which holds only where the filming
    // build tag adds no text.
    EXPECT_EQ(identity, "development:" + TableHash + ":chat1:roomplayers4:appearance2:radio1" + ModerationTag);
    const std::regex shape("development:[0-9a-f]{64}:chat1:roomplayers4:appearance2:radio1:textfilter2-[0-9a-f]{64}");
    EXPECT_TRUE(std::regex_match(identity, shape));

    ProjectRuntimeSettings renamed = WithContent();
    // An empty prefix is accepted and the separator stays, so the identity starts with ":" and the
    // first "a" of the table hash.
    renamed.SetAssetCatalogHashPrefix("");
    EXPECT_EQ(renamed.AssetCatalogHash().substr(0, 2), ":a");
}

TEST(ProjectRuntimeSettings, MissingContentInputsAreRefused) {
    ProjectRuntimeSettings noTables;
    noTables.SetTextModerationCompatibilityTag(ModerationTag);
    try {
        noTables.AssetCatalogHash();
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        // Both refusals share one exception type, so the message shows which input was missed.
        EXPECT_STREQ(error.what(), "Missing balance table manifest");
    }
    ProjectRuntimeSettings noTag;
    noTag.SetBalanceTableHash(TableHash);
    EXPECT_THROW(noTag.AssetCatalogHash(), Foundation::InvalidOperationError);
}

TEST(ProjectRuntimeSettings, ApplyToWritesIdentityAndRatesAndNothingElse) {
    ProjectRuntimeSettings settings = WithContent();
    settings.SetBuildVersion("1.2.3");
    settings.SetMaxPlayers(3);
    settings.SetServerTickRate(30.0f);
    // ApplyTo does not validate, so a rate below the 4 Hz minimum passes through. 0.1f widened to
    // double differs from the double 0.1, which makes the widening visible.
    settings.SetEphemeralSendRateHz(0.1f);
    settings.SetPeerLeaseSeconds(9.0f);
    settings.SetHeartbeatIntervalSeconds(1.5f);
    settings.SetMaxCatchUpTicksPerFrame(6);

    RuntimeLaunchOptions options;
    // These four values differ from the record's defaults, so an accidental overwrite or reset
    // would show.
    options.Topology = RuntimeTopology::Guest;
    options.SessionId = "s";
    options.CommitBatchIntervalSeconds = 0.5;
    options.SynchronizationDeadlineSeconds = 200;
    settings.ApplyTo(options);
    EXPECT_EQ(options.BuildVersion, "1.2.3");
    EXPECT_EQ(options.AssetCatalogVersion, "1");
    EXPECT_EQ(options.AssetCatalogHash, settings.AssetCatalogHash());
    EXPECT_EQ(options.MaxPlayers, 3);
    EXPECT_EQ(options.MaxCatchUpTicksPerFrame, 6);
    EXPECT_EQ(options.ServerTickRate, 30.0);
    EXPECT_EQ(options.EphemeralSendRateHz, static_cast<double>(0.1f));  // widened from single precision
    EXPECT_EQ(options.PeerLeaseSeconds, 9.0);
    EXPECT_EQ(options.HeartbeatIntervalSeconds, 1.5);
    EXPECT_EQ(options.Topology, RuntimeTopology::Guest);
    EXPECT_EQ(options.SessionId, "s");
    EXPECT_EQ(options.CommitBatchIntervalSeconds, 0.5);
    EXPECT_EQ(options.SynchronizationDeadlineSeconds, 200);
    EXPECT_THROW(settings.ApplyTo(nullptr), Foundation::ArgumentNullError);
}

TEST(ProjectRuntimeSettings, AFailingIdentityLeavesTheOptionsHalfWritten) {
    ProjectRuntimeSettings settings;
    settings.SetBuildVersion("9.9.9");
    settings.SetServerTickRate(60.0f);
    RuntimeLaunchOptions options;
    EXPECT_THROW(settings.ApplyTo(options), Foundation::InvalidOperationError);
    EXPECT_EQ(options.BuildVersion, "9.9.9");
    // 20 is the record's own default: the identity threw before the 60 from the settings was
    // copied, while the build version was already written.
    EXPECT_EQ(options.ServerTickRate, 20.0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime
