#pragma once

// The room facade over the kit's online-battle rooms and its log-in: each
// contract operation is one kit call, behind the play-time gate and the friend
// checks. The facade runs on the thread that initialised it (with a
// dispatcher); kit callbacks reach it only through the context's callback
// bridge, whose consumer slot one initialised facade holds at a time. It must
// outlive the tasks it hands out: owners isolate it, then dispose it.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/threading/cancellation.hpp"
#include "online/kit/kit_services.hpp"
#include "online/rooms/contract/room_facade.hpp"
#include "online/zadezi/compliance_service.hpp"
#include "online/zadezi/kit_context.hpp"
#include "online/zadezi/owned_waits.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

class ZadEziOnlineBattleFacade final : public IZadEziOnlineBattleFacade,
                                       public IZadEziRoomDirectoryFacade,
                                       public IZadEziPlayerStatusFacade,
                                       public IZadEziRoomModerationFacade,
                                       public Platform::IOnlineRoomIsolation {
public:
    static constexpr double ConnectSeconds = 20.0;
    static constexpr double DisconnectAfterTimeoutSeconds = 5.0;
    // Create, join, leave and disconnect; sends, listings, status and kicks are bounded by the transport adapter.
    static constexpr double RoomOperationSeconds = 20.0;
    // How long isolation waits for the kit operations this facade started.
    static constexpr double IsolationSeconds = 20.0;
    static constexpr std::size_t MaxListedPropertiesBytes = 2048;
    static constexpr std::size_t MaxListedIdUnits = 128;
    static constexpr std::size_t MaxListedNameUnits = 64;

    // Both are required (ArgumentNullError naming the missing one).
    ZadEziOnlineBattleFacade(std::shared_ptr<ZadEziKitContext> context,
                             std::shared_ptr<ZadEziComplianceService> compliance);
    ~ZadEziOnlineBattleFacade() override;
    ZadEziOnlineBattleFacade(const ZadEziOnlineBattleFacade&) = delete;
    ZadEziOnlineBattleFacade& operator=(const ZadEziOnlineBattleFacade&) = delete;

    std::int32_t DroppedNotificationCount() const override;
    void Initialize(const ZadEziRuntimeOptions& options) override;
    // Waits for the kit, the login session, the compliance verdict and, when asked, the friend list. Disposal
    // ends it: cancelled when the wait it is in ends at once (the kit wait, the verdict), otherwise destroyed
    // where it waits (its task never completes, frames awaiting it are destroyed); it never resumes inside a
    // disposed facade, and the work it waited on runs on with its outcome ignored.
    RoomTask<ZadEziAccountInfo> LoginAsync() override;
    RoomTask<std::string> ConnectAsync() override;
    RoomTask<ZadEziRoomInfo> CreateRoomAsync(const ZadEziCreateRoomRequest& request) override;
    RoomTask<ZadEziRoomInfo> JoinRoomAsync(const ZadEziJoinRoomRequest& request) override;
    RoomTask<> LeaveRoomAsync() override;
    RoomTask<> DisconnectAsync() override;
    RoomTask<> SendCustomMessageAsync(const std::string& message, ZadEziRecipientMode recipientMode,
                                      const std::vector<std::string>& receiverPlayerIds) override;
    bool TryDequeueNotification(ZadEziSdkNotification& notification) override;
    ZadEziTransportError MapException(std::exception_ptr error, ZadEziTransportOperation operation) const override;
    ZadEziTransportError MapSdkError(std::int32_t rawCode, const std::string& rawMessage,
                                     ZadEziTransportOperation operation) const override;
    void Dispose() override;
    RoomTask<ZadEziRoomPage> GetRoomsAsync(const std::string& roomType, std::int32_t offset,
                                           std::int32_t limit) override;
    RoomTask<> UpdatePlayerStatusAsync(std::int32_t status) override;
    RoomTask<> KickPlayerAsync(const std::string& playerId) override;
    // Waits (bounded) for the kit operations still running, then disconnects when a connection may exist.
    // When the bound runs out the context is marked, so the next facade disconnects before it connects.
    // Disposal cuts it short: the coroutine is destroyed where it waits (its task never completes), the
    // context is marked, and nothing resumes inside the disposed facade.
    Foundation::Threading::Task<> IsolateRoomAsync() override;

    // A kit room list page as a room page; InvalidOperationError "Invalid room directory response.".
    static ZadEziRoomPage MapDirectoryPage(const std::optional<Kit::KitRoomListPage>& page, std::int32_t limit);

private:
    struct Tracked {
        std::function<bool()> Done;
        Foundation::Threading::Task<void> Settled;
    };

    void ThrowIfDisposed() const;
    void EnsureMainThread() const;
    void EnsureReadyOnMainThread() const;
    bool AnyPending() const;
    void Prune();
    template <class T>
    Foundation::Threading::Task<T> TrackNative(Foundation::Threading::Task<T> task);
    Foundation::Threading::Task<void> DisconnectTrackedAsync();
    void RecomputeConnection();
    void ReleaseConsumer() noexcept;

    std::shared_ptr<ZadEziKitContext> _context;
    std::shared_ptr<ZadEziComplianceService> _compliance;
    Foundation::Threading::CancellationTokenSource _lifetime;
    std::vector<Tracked> _nativeOperations;
    std::optional<Foundation::Threading::Task<std::string>> _nativeConnect;
    bool _nativeConnectionMayExist = false;
    std::int32_t _mainThreadId = 0;
    bool _initialized = false;
    bool _requireFriends = false;
    bool _loadFriendList = false;
    mutable std::mutex _loginMutex;  // error mapping reads the account from any thread
    std::optional<Kit::KitAccount> _loginAccount;
    bool _ownsConsumer = false;
    bool _disposed = false;
    std::shared_ptr<std::atomic<bool>> _disposedFlag = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<ZadEziInitializationWaiter> _initializationWaiter;
    Internal::OwnedWaits _isolationWaits;  // closed by Dispose
    Internal::OwnedWaits _loginWaits;      // closed by Dispose
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
