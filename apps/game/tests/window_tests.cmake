# The window tests: the game started under a virtual display, driven by its pilots and read by its output and
# screenshots (included by the game's CMakeLists.txt, whose folder they run in).
if(PWK_BUILD_TESTS AND PWK_XVFB_RUN)
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/artifacts")
  # The windows keep their profiles, settings and stand-in under the build tree (a script may give its own), never
  # in the developer's own data folder.
  set(pwk_game_environment "LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0;SDL_AUDIODRIVER=dummy"
      "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data")
  # The hosts seal their checkpoints with save keys of the build tree, made at configure time: never the
  # installation's. Strict Base64 of 32 bytes: 42 characters, one whose last two bits are zero, then "=".
  foreach(pwk_key ENCRYPTION AUTHENTICATION)
    string(RANDOM LENGTH 42 ALPHABET "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/" pwk_head)
    string(RANDOM LENGTH 1 ALPHABET "AEIMQUYcgkosw048" pwk_tail)
    list(APPEND pwk_game_environment "PELLOWICK_SAVE_${pwk_key}_KEY=${pwk_head}${pwk_tail}=")
  endforeach()
  # The README's run command in a virtual display: the window opens on the store and draws 30 frames.
  add_test(NAME game.OpensWindow
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:pellowick-game> --pwk-store --pwk-frames=30
                   "--pwk-screenshot=${CMAKE_BINARY_DIR}/artifacts/game-window.png")
  set_tests_properties(game.OpensWindow PROPERTIES LABELS engine_desktop TIMEOUT 120
    ENVIRONMENT "${pwk_game_environment}")
  # Another window takes the focus: the store keeps drawing (and simulating, serving, reading its window's events);
  # SIGTERM then ends the game cleanly.
  find_package(X11)
  if(X11_FOUND)
    add_executable(game-focus-thief tests/focus_thief.cpp)
    target_link_libraries(game-focus-thief PRIVATE pwk_options X11::X11)
    add_test(NAME game.RunsInTheBackgroundAndEndsOnSigterm
             COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                     ${CMAKE_CURRENT_SOURCE_DIR}/tests/background_and_sigterm_test.sh $<TARGET_FILE:pellowick-game>
                     $<TARGET_FILE:game-focus-thief>)
    set_tests_properties(game.RunsInTheBackgroundAndEndsOnSigterm PROPERTIES LABELS engine_desktop TIMEOUT 180
      ENVIRONMENT "${pwk_game_environment}")
    # A bot guest process serves at the counter while the host window is 10 s in the background: its checkouts go
    # on; SIGTERM then ends the host with its last checkpoint intact (a new host restores that revision).
    add_test(NAME game.HostServesItsGuestInTheBackground
             COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                     ${CMAKE_CURRENT_SOURCE_DIR}/tests/host_serves_in_background_test.sh $<TARGET_FILE:pellowick-game>
                     $<TARGET_FILE:game-focus-thief> $<TARGET_FILE:pellowick-local-session>)
    set_tests_properties(game.HostServesItsGuestInTheBackground PROPERTIES LABELS engine_desktop TIMEOUT 300 COST 60
      ENVIRONMENT "${pwk_game_environment}")
    # The window's close button 2 s after a sale, the mouse captured: the store leaves in order (its final
    # checkpoint holds the sale, the guest loses the room), the same profile resumes from that checkpoint; a second
    # close quits at once.
    add_executable(game-window-closer tests/window_closer.cpp)
    target_link_libraries(game-window-closer PRIVATE pwk_options X11::X11)
    # Gives one of several game windows on the display the focus, as a player clicking into it does.
    add_executable(game-window-focus tests/window_focus.cpp)
    target_link_libraries(game-window-focus PRIVATE pwk_options X11::X11)
    add_test(NAME game.CloseSavesTheStore
             COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                     ${CMAKE_CURRENT_SOURCE_DIR}/tests/close_saves_the_store_test.sh $<TARGET_FILE:pellowick-game>
                     $<TARGET_FILE:game-window-closer> $<TARGET_FILE:pellowick-local-session>
                     $<TARGET_FILE:game-window-focus>)
    set_tests_properties(game.CloseSavesTheStore PROPERTIES LABELS engine_desktop TIMEOUT 300 COST 45
      ENVIRONMENT "${pwk_game_environment}")
    # What the settings panel set is kept by every way out taken right after the change (the window's close, SIGTERM,
    # SIGINT, the frame limit, 返回大厅 from the lobby's store and then the close button): the next run on the profile
    # shows and applies it; another profile keeps a file of its own.
    add_test(NAME game.SettingsPersistOnEveryExit
             COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                     ${CMAKE_CURRENT_SOURCE_DIR}/tests/settings_persist_test.sh $<TARGET_FILE:pellowick-game>
                     $<TARGET_FILE:game-window-closer>)
    set_tests_properties(game.SettingsPersistOnEveryExit PROPERTIES LABELS engine_desktop TIMEOUT 420 COST 60
      ENVIRONMENT "${pwk_game_environment}")
  endif()
  # The lobby camera stops drifting as 大厅镜头移动 is switched off on the lobby's settings panel, and drifts again as
  # it is switched back on.
  add_test(NAME game.LobbyCameraMotionToggle
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/lobby_camera_motion_test.sh $<TARGET_FILE:pellowick-game>)
  set_tests_properties(game.LobbyCameraMotionToggle PROPERTIES LABELS game TIMEOUT 240 COST 30
    ENVIRONMENT "${pwk_game_environment}")
  # The frame-rate setting paces the window: 90 chosen on the lobby's settings panel draws above 60 frames a second,
  # 30 at most 31, and the next run's lobby starts at the kept rate. Alone: the rate measured at 90 is real time,
  # which the other windows' load would take.
  add_test(NAME game.FrameRateSetting
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/frame_rate_setting_test.sh $<TARGET_FILE:pellowick-game>)
  set_tests_properties(game.FrameRateSetting PROPERTIES LABELS game TIMEOUT 240 COST 30 RUN_SERIAL TRUE
    ENVIRONMENT "${pwk_game_environment}")
  # The volume sliders of the lobby's and the store's settings panels move with SDL's dummy device and, with no
  # audio device at all, are locked with the note saying why.
  add_test(NAME game.VolumeSlidersSayWhyLocked
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/volume_lock_test.sh $<TARGET_FILE:pellowick-game>)
  set_tests_properties(game.VolumeSlidersSayWhyLocked PROPERTIES LABELS game TIMEOUT 420 COST 60
    ENVIRONMENT "${pwk_game_environment}")
  # Three windows in one room's lobby page: a guest leaves with 退出 and the host's page drops it from its list.
  add_test(NAME game.RoomPageDropsWhoLeft
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/room_page_leave_test.sh $<TARGET_FILE:pellowick-game>)
  set_tests_properties(game.RoomPageDropsWhoLeft PROPERTIES LABELS game TIMEOUT 420 COST 40
    ENVIRONMENT "${pwk_game_environment}")
  # Two games on one player profile: the second is refused with the profile switch named; two profiles run side
  # by side, each saving to its own folder.
  add_test(NAME game.OneProcessPerProfile
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/profile_lock_test.sh
                   $<TARGET_FILE:pellowick-game>)
  set_tests_properties(game.OneProcessPerProfile PROPERTIES LABELS engine_desktop TIMEOUT 240
    ENVIRONMENT "${pwk_game_environment}")
  # The same from the lobby: a second game started into the lobby of a profile in use says why on screen and ends,
  # writing nothing in the data folder; a direct store on that profile is refused beside the lobby too.
  add_test(NAME game.OneProcessPerProfileFromTheLobby
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/profile_lock_test.sh
                   $<TARGET_FILE:pellowick-game> lobby)
  set_tests_properties(game.OneProcessPerProfileFromTheLobby PROPERTIES LABELS engine_desktop TIMEOUT 300
    ENVIRONMENT "${pwk_game_environment}")
  # A host window and three joining windows with ids of their own: each names the four players and draws the
  # other three figures, no two standing inside each other; SIGTERM ends each cleanly. Then four profiles meet in
  # one room from the lobby: the same sight in every window, and every window's frame shows its store, not the
  # lobby's room page over it. It runs alone, so the frame rates its windows log are worth reading: four
  # software-rendered windows need most of the machine.
  add_test(NAME game.FourWindowsSeeEachOther
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/four_windows_test.sh
                   $<TARGET_FILE:pellowick-game> ${CMAKE_BINARY_DIR}/artifacts/game-four-windows)
  set_tests_properties(game.FourWindowsSeeEachOther PROPERTIES LABELS engine_desktop TIMEOUT 600 COST 5 RUN_SERIAL TRUE
    ENVIRONMENT "${pwk_game_environment}")
  # The store at work: a bot guest process joins the window's store over 127.0.0.1, prices and opens a 60 s day;
  # captured once a customer is inside, with products on the shelves and the HUD drawn in baked Chinese glyphs.
  add_test(NAME game.StoreScreenshot
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:pellowick-game>
                   --pwk-bot-guests=1 --pwk-day-seconds=60 --pwk-frames=7200 --pwk-screenshot-when=customers
                   "--pwk-screenshot=${CMAKE_BINARY_DIR}/artifacts/game-store.png")
  set_tests_properties(game.StoreScreenshot PROPERTIES LABELS engine_desktop TIMEOUT 300
    ENVIRONMENT "${pwk_game_environment}")
  # The settings panel opened from its launcher as a player would (Escape frees the mouse, a click on 设置).
  add_test(NAME game.SettingsScreenshot
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:pellowick-game>
                   --pwk-frames=1200 --pwk-screenshot-when=settings
                   "--pwk-screenshot=${CMAKE_BINARY_DIR}/artifacts/game-settings.png")
  set_tests_properties(game.SettingsScreenshot PROPERTIES LABELS engine_desktop TIMEOUT 120
    ENVIRONMENT "${pwk_game_environment}")
  # Development builds: the GM launcher clicked in the store scene opens the GM panel, whose network action opens
  # the network pressure monitor; captured with the monitor up, which counts only once the panel opened.
  if(PWK_DEVELOPMENT_ACTIONS)
    add_test(NAME game.GmPanelScreenshot
             COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:pellowick-game>
                     --pwk-frames=1200 --pwk-screenshot-when=gm
                     "--pwk-screenshot=${CMAKE_BINARY_DIR}/artifacts/game-gm-panel.png")
    set_tests_properties(game.GmPanelScreenshot PROPERTIES LABELS engine_desktop TIMEOUT 120
      ENVIRONMENT "${pwk_game_environment}")
  endif()
  # The management tablet on every page in a real window (the game's baked glyphs); PNGs in artifacts/.
  add_test(NAME game.TabletScreenshot
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:game_tests>
                   --gtest_filter=GameTabletScreenshot.*)
  set_tests_properties(game.TabletScreenshot PROPERTIES LABELS engine_desktop TIMEOUT 180
    ENVIRONMENT "PWK_DISPLAY_TESTS=1;PWK_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/artifacts;${pwk_game_environment}")
  # Every string of the packaged content and every string literal of the sources has a glyph of the baked font.
  add_test(NAME game.TextGlyphs
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:game_tests>
                   --gtest_filter=TextGlyphs.*)
  set_tests_properties(game.TextGlyphs PROPERTIES LABELS engine_desktop TIMEOUT 120
    ENVIRONMENT "PWK_DISPLAY_TESTS=1;PWK_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/artifacts;${pwk_game_environment}")
  # The HUD with every line (fakes for the sources this room does not compose yet) in a real window, and the HUD and
  # tablet a room's guest sees over the store.
  add_test(NAME game.HudScreenshot
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:game_tests>
                   --gtest_filter=GameHudScreenshot.*:GameRoomStoreScreenshot.*)
  set_tests_properties(game.HudScreenshot PROPERTIES LABELS engine_desktop TIMEOUT 180
    ENVIRONMENT "PWK_DISPLAY_TESTS=1;PWK_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/artifacts;${pwk_game_environment}")
  # The store's own looks as a room's guest sees them, each compared with the same frame without it: a customer's
  # speech bubble (a flyer reply), a pumpkin head on Halloween from the event's hour, the ink outline over a
  # highlighted box (the bubble and the outline from a new player's start are game.SpeechBubbleScreenshot and
  # game.OutlineScreenshot, below).
  foreach(pwk_look SpeechBubble:ACustomersFlyerReplyIsABubbleOverItsHead
                   SeasonalLook:OnHalloweenFromItsHourACustomerWearsAPumpkinHead
                   Outline:InkOutlinesAreDrawnOverAHighlightedBox)
    string(REPLACE ":" ";" pwk_look_parts "${pwk_look}")
    list(GET pwk_look_parts 0 pwk_look_name)
    list(GET pwk_look_parts 1 pwk_look_case)
    set(pwk_look_test game.RoomGuest${pwk_look_name}Screenshot)
    add_test(NAME ${pwk_look_test}
             COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:game_tests>
                     --gtest_filter=GameSceneLooksScreenshot.${pwk_look_case})
    set_tests_properties(${pwk_look_test} PROPERTIES LABELS engine_desktop TIMEOUT 300
      ENVIRONMENT "PWK_DISPLAY_TESTS=1;PWK_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/artifacts;${pwk_game_environment}")
  endforeach()
  # Construction mode with a valid and an invalid preview, and another player's name plate, in a real window.
  add_test(NAME game.ConstructionScreenshot
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:game_construction_tests>
                   --gtest_filter=GameConstructionScreenshot.*)
  set_tests_properties(game.ConstructionScreenshot PROPERTIES LABELS engine_desktop TIMEOUT 180
    ENVIRONMENT "PWK_DISPLAY_TESTS=1;PWK_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/artifacts;${pwk_game_environment}")
  # A joining window with another business day than its host: refused, it stops and says why, once.
  add_test(NAME game.RefusedWindowStopsWithTheReason
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/content_mismatch_window_test.sh $<TARGET_FILE:pellowick-game>
                   $<TARGET_FILE:pellowick-local-session>)
  set_tests_properties(game.RefusedWindowStopsWithTheReason PROPERTIES LABELS engine_desktop TIMEOUT 120
    ENVIRONMENT "${pwk_game_environment}")
  # The same refusal on the lobby's road: a room's guest with other content than its host's gets the entry failure
  # (the reason, 返回主菜单) and its window ends cleanly.
  add_test(NAME game.RefusedJoinShowsTheEntryFailure
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/refused_join_lobby_test.sh $<TARGET_FILE:pellowick-game>
                   ${PROJECT_SOURCE_DIR}/data)
  set_tests_properties(game.RefusedJoinShowsTheEntryFailure PROPERTIES LABELS engine_desktop TIMEOUT 300
    ENVIRONMENT "${pwk_game_environment}")
  # A store an earlier build saved with a counter building and no checkout station: chosen on the lobby's store
  # page it is refused there with the reason and 返回主菜单, the window stays and the store's file is unchanged.
  add_test(NAME game.RefusedStoreStaysInTheLobby
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/refused_store_lobby_test.sh $<TARGET_FILE:pellowick-game>
                   $<TARGET_FILE:pellowick-save-tool> ${CMAKE_BINARY_DIR}/artifacts/refused-store-lobby.png)
  set_tests_properties(game.RefusedStoreStaysInTheLobby PROPERTIES LABELS engine_desktop TIMEOUT 300
    ENVIRONMENT "${pwk_game_environment}")
  # A whole 60 s day served by the local seat's bots; captured once the day summary is shown.
  add_test(NAME game.DaySummaryScreenshot
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:pellowick-game>
                   --pwk-bot=pricer,opener,cashier --pwk-day-seconds=60 --pwk-frames=12000
                   --pwk-screenshot-when=summary
                   "--pwk-screenshot=${CMAKE_BINARY_DIR}/artifacts/game-day-summary.png")
  set_tests_properties(game.DaySummaryScreenshot PROPERTIES LABELS engine_desktop TIMEOUT 400 COST 130
    ENVIRONMENT "${pwk_game_environment}")
  # The window played through its own event queue by synthetic keys and mouse (the input pilot): a box picked up,
  # three units stocked, the box emptied and binned, ¥4.20 set in the pricing panel, the day opened, a customer served
  # at that price in the counter's cashier mode, 进入下一天 clicked on the summary; a screenshot of each step.
  add_test(NAME game.InputPilotPlaysAStoreDay
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/input_pilot_test.sh
                   $<TARGET_FILE:pellowick-game> ${CMAKE_BINARY_DIR}/artifacts/game-input-pilot-store-day store-day
                   "finished: day 2's preparation, .* juice at 420, served at the price yes, the box binned yes"
                   --pwk-day-seconds=60 --pwk-boss-calls=no)
  set_tests_properties(game.InputPilotPlaysAStoreDay PROPERTIES LABELS engine_desktop TIMEOUT 420 COST 140
    ENVIRONMENT "${pwk_game_environment}")
  # The counter served by the same pilot from a plain start (the boss's calls answered, the tables' own day): the
  # cashier's view frames the products and the customer's payment, and a sale is finished by hand with each of
  # card, cash and phone, every click aimed where its target shows; a target off the screen or under a panel fails.
  # A day whose customers brought no payer of one of them is followed by the next.
  add_test(NAME game.CashierPaymentInView
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/input_pilot_test.sh
                   $<TARGET_FILE:pellowick-game> ${CMAKE_BINARY_DIR}/artifacts/game-input-pilot-cashier cashier
                   "finished: sales paid by card [1-9][0-9]*, cash [1-9][0-9]*, phone [1-9][0-9]*")
  set_tests_properties(game.CashierPaymentInView PROPERTIES LABELS engine_desktop TIMEOUT 1500 COST 320
    ENVIRONMENT "${pwk_game_environment}")
  # The store managed through the window by the same pilot: the tablet opened with a click on 经营, a box of cola
  # ordered on its orders page and delivered to the delivery area, construction mode entered from the tablet and a
  # shelf placed with the mouse and Enter, its floor carved out of the mesh and the next customer walking round it.
  add_test(NAME game.InputPilotManagesTheStore
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/input_pilot_test.sh
                   $<TARGET_FILE:pellowick-game> ${CMAKE_BINARY_DIR}/artifacts/game-input-pilot-manage manage
                   "finished: the tutorial's line and outline yes, cola ordered and delivered yes, the shelf .+ on the mesh yes, the next customer walked round it yes, holding the cola box yes"
                   --pwk-day-seconds=90 --pwk-boss-calls=no)
  set_tests_properties(game.InputPilotManagesTheStore PROPERTIES LABELS engine_desktop TIMEOUT 300 COST 30
    ENVIRONMENT "${pwk_game_environment}")
  # A window joined with --pwk-join= beside the managing host sees the host's name plate, its carried box and the
  # new shelf with its price labels.
  add_test(NAME game.SecondWindowSeesTheManagedStore
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/second_window_test.sh $<TARGET_FILE:pellowick-game>
                   ${CMAKE_BINARY_DIR}/artifacts/game-second-window ${PWK_XVFB_RUN})
  set_tests_properties(game.SecondWindowSeesTheManagedStore PROPERTIES LABELS engine_desktop TIMEOUT 300 COST 50
    ENVIRONMENT "${pwk_game_environment}")
  # Construction seen from two windows: the host's player enters construction mode from the tablet (its HUD
  # asserted on the screen and clicked), places a counter and a box rack with the mouse and Enter while the joined
  # window sees each ghost and then the building; then puts a box on the built rack and takes it off with E, which
  # the joined window sees too.
  add_test(NAME game.ConstructionTwoWindows
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/construction_two_windows_test.sh $<TARGET_FILE:pellowick-game>
                   ${CMAKE_BINARY_DIR}/artifacts/game-construction-two-windows ${PWK_XVFB_RUN})
  set_tests_properties(game.ConstructionTwoWindows PROPERTIES LABELS engine_desktop TIMEOUT 300 COST 55
    ENVIRONMENT "${pwk_game_environment}")
  # Boxes on every device: the host's player drops a box (Q) that falls and comes to rest, and both windows' scenes
  # show it at rest within 5 cm of one place; the joined window's player stocks a lane from it and the host's window
  # shows that restock's units in flight.
  add_test(NAME game.BoxesOnEveryDevice
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/boxes_two_windows_test.sh $<TARGET_FILE:pellowick-game>
                   ${CMAKE_BINARY_DIR}/artifacts/game-boxes ${PWK_XVFB_RUN})
  set_tests_properties(game.BoxesOnEveryDevice PROPERTIES LABELS engine_desktop TIMEOUT 300 COST 60
    ENVIRONMENT "${pwk_game_environment}")
  # A joining window the host gives no management right: 经营 is disabled (the tablet stays closed) and construction
  # mode's catalog shows every entry locked with the reason; screenshots in artifacts/.
  add_test(NAME game.GuestWithoutTheRightSeesTheLock
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/locked_guest_window_test.sh $<TARGET_FILE:pellowick-game>
                   ${CMAKE_BINARY_DIR}/artifacts/game-locked-guest ${PWK_XVFB_RUN})
  set_tests_properties(game.GuestWithoutTheRightSeesTheLock PROPERTIES LABELS engine_desktop TIMEOUT 240 COST 10
    ENVIRONMENT "${pwk_game_environment}")
  # The pick-up prompt over a box, walked to and aimed at by the same pilot, drawn on the prompt line.
  add_test(NAME game.BoxPromptScreenshot
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/input_pilot_test.sh
                   $<TARGET_FILE:pellowick-game> ${CMAKE_BINARY_DIR}/artifacts/game-input-pilot-box-prompt box-prompt
                   "prompt drawn: \"按E拾取 · ")
  set_tests_properties(game.BoxPromptScreenshot PROPERTIES LABELS engine_desktop TIMEOUT 120
    ENVIRONMENT "${pwk_game_environment}")
  # The rendered sounds and the scenes' music from a plain start: the lobby's and then the new store's music, each
  # heard in the software mixer's output (SDL's dummy audio driver).
  add_test(NAME game.AudioCatalogAndMusic
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/audio_music_test.sh
                   $<TARGET_FILE:pellowick-game> ${PWK_SOUNDS_DIR})
  set_tests_properties(game.AudioCatalogAndMusic PROPERTIES LABELS engine_desktop TIMEOUT 300
    ENVIRONMENT "${pwk_game_environment}")
  # The first effect of a new player's first hour (the disposal puff over the bin), drawn with and without its
  # particles; the region they cover differs.
  add_test(NAME game.EffectScreenshot
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/effect_screenshot_test.sh
                   $<TARGET_FILE:pellowick-game> ${CMAKE_BINARY_DIR}/artifacts/game-effect)
  set_tests_properties(game.EffectScreenshot PROPERTIES LABELS engine_desktop TIMEOUT 300 COST 25
    ENVIRONMENT "${pwk_game_environment}")
  # The store's looks on a new player's screen, from the lobby through the window's input, each drawn with and
  # without it (--pwk-look-shots=LOOK:DIR), the look's region differing: the ink outlines over the first hour's box
  # the player aims at; a customer's speech bubble over a customer the player looks at after opening the day with
  # nothing priced (the customers plan); a customer's pumpkin head near the player on Halloween, started by the
  # development switch --pwk-special-event=special.halloween in a 90 s day (the customers plan, its pixels turned
  # rind-coloured counted, as the event's night is dark); in a 320 s day of the same plan, a passer-by's pumpkin head
  # and a customer turned ghost, drawn translucent (the ghost drawn opaque changes much of its region). Each
  # NAME:LOOK:COST, its time-out three times its cost, at least 300 s.
  set(pwk_lobby_looks Outline:outline:10 SpeechBubble:bubble:45 SeasonalLook:pumpkin:125 PasserByLook:passer-by:380
                      GhostLook:ghost:380)
  foreach(pwk_look ${pwk_lobby_looks})
    string(REPLACE ":" ";" pwk_look_parts "${pwk_look}")
    list(GET pwk_look_parts 0 pwk_look_name)
    list(GET pwk_look_parts 1 pwk_look_kind)
    list(GET pwk_look_parts 2 pwk_look_cost)
    math(EXPR pwk_look_timeout "3 * ${pwk_look_cost}")
    if(pwk_look_timeout LESS 300)
      set(pwk_look_timeout 300)
    endif()
    add_test(NAME game.${pwk_look_name}Screenshot
             COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                     ${CMAKE_CURRENT_SOURCE_DIR}/tests/look_screenshot_test.sh $<TARGET_FILE:pellowick-game>
                     ${CMAKE_BINARY_DIR}/artifacts/game-look-${pwk_look_kind} ${pwk_look_kind})
    set_tests_properties(game.${pwk_look_name}Screenshot PROPERTIES LABELS engine_desktop TIMEOUT ${pwk_look_timeout}
      COST ${pwk_look_cost} ENVIRONMENT "${pwk_game_environment}")
  endforeach()
  # The day's light on a new player's screen: a 60 s store day from the lobby (the first-hour plan opens it), seen
  # from the pavement at noon and after dusk (--pwk-day-shots=DIR): the sky's colour moves by a clear margin and a
  # street lamp's pool of light on the pavement is brighter than the pavement beside it.
  add_test(NAME game.DayLightingScreenshot
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/day_lighting_screenshot_test.sh $<TARGET_FILE:pellowick-game>
                   ${CMAKE_BINARY_DIR}/artifacts/game-day-lighting)
  set_tests_properties(game.DayLightingScreenshot PROPERTIES LABELS engine_desktop TIMEOUT 300 COST 60
    ENVIRONMENT "${pwk_game_environment}")
  # The icons a new player meets, from the lobby through the window's input (the icons plan, a 60 s day): the
  # orders and stock pages' rows, the day summary's forecast card and a sold product's row each show a drawn icon,
  # read by the pilot in the icon's rectangle of a captured frame.
  add_test(NAME game.IconsEverywhere
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/icons_everywhere_test.sh $<TARGET_FILE:pellowick-game>
                   ${CMAKE_BINARY_DIR}/artifacts/game-icons)
  set_tests_properties(game.IconsEverywhere PROPERTIES LABELS engine_desktop TIMEOUT 600 COST 150
    ENVIRONMENT "${pwk_game_environment}")
  # A new player's first hour from the lobby (sign in, single player, a new slot, the boss's call answered) through
  # the window's input alone: the juice stocked, a shelf and a counter built, the prices set, the day opened, a sale
  # by card, in cash and by phone (on into the next day when the first brought no payer of one of them), each click
  # aimed where its target shows, then a customer served at the built counter (taken with E); the window closed and
  # the slot continued with the same money, the shelf, the counter and the day's sales.
  if(TARGET game-window-closer)
    add_test(NAME game.FirstHour
             COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/first_hour_test.sh
                     $<TARGET_FILE:pellowick-game> $<TARGET_FILE:game-window-closer>)
    set_tests_properties(game.FirstHour PROPERTIES LABELS engine_desktop TIMEOUT 1860 COST 190
      ENVIRONMENT "${pwk_game_environment}")
  endif()
  # What the first hour shows, asserted: a new store's tip laid out without markup, the leaderboards and the coupon
  # panel closed by their 关闭 and by Escape, and the first sale's payment item clicked where it shows, on the
  # screen, under no panel and hidden by nothing.
  if(TARGET game-window-closer)
    add_test(NAME game.FirstHourScreens
             COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                     ${CMAKE_CURRENT_SOURCE_DIR}/tests/first_hour_screens_test.sh $<TARGET_FILE:game_tests>
                     $<TARGET_FILE:pellowick-game> $<TARGET_FILE:game-window-closer>)
    set_tests_properties(game.FirstHourScreens PROPERTIES LABELS engine_desktop TIMEOUT 960 COST 85
      ENVIRONMENT "PWK_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/artifacts;${pwk_game_environment}")
  endif()
  # The store's activities as a new player meets them, from the lobby through the window's input alone: the radio
  # opened at its table with E, coupons earned on the welfare page, the claw machine played until a prize is paid
  # (a miss bought again with a coupon), a begging stall built on the street, sat at until a passer-by donates, its
  # sign written, a flyer handed to a passer-by, the claw's outfit put on, the storefront's sign showing the chosen
  # slot's name; a screenshot of each. Its time follows the passers-by and the claw's tries (about 105 to 140 s).
  if(TARGET game-window-closer)
    add_test(NAME game.Activities
             COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/activities_test.sh
                     $<TARGET_FILE:pellowick-game> $<TARGET_FILE:game-window-closer>
                     ${CMAKE_BINARY_DIR}/artifacts/game-activities)
    set_tests_properties(game.Activities PROPERTIES LABELS engine_desktop TIMEOUT 720 COST 105
      ENVIRONMENT "${pwk_game_environment}")
  endif()
  # The business tree and discounted carts from a prepared store (--pwk-prepared-store=business) on the supplier's
  # sale, through the window's input alone: the board opened with E, its root and purchase discount unlocked by
  # clicks on the board, the board left and a box of cola checked out on the tablet; the day opened, the sale's
  # badge, the flyers in hand and the coupons on the HUD, cola checked out again at the sale's price, the coupon
  # welfare page opened from the automatic purchase and tomorrow's forecast on the summary; a coupon earned on day
  # 2; on day 3 cola priced, the tree's experience boost bought and its timed effect on the HUD, and the curbside
  # order panel while a car waits; a screenshot of each.
  if(TARGET game-window-closer)
    add_test(NAME game.StaffOrdersHud
             COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                     ${CMAKE_CURRENT_SOURCE_DIR}/tests/staff_orders_hud_test.sh
                     $<TARGET_FILE:pellowick-game> $<TARGET_FILE:game-window-closer>
                     ${CMAKE_BINARY_DIR}/artifacts/game-staff-orders-hud)
    set_tests_properties(game.StaffOrdersHud PROPERTIES LABELS engine_desktop TIMEOUT 960 COST 420
      ENVIRONMENT "${pwk_game_environment}")
  endif()
  # One lobby_test.sh mode under Xvfb: NAME TIMEOUT MODE [ARTIFACT].
  function(pwk_game_lobby_test name timeout)
    add_test(NAME ${name}
             COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/lobby_test.sh
                     $<TARGET_FILE:pellowick-game> ${ARGN})
    set_tests_properties(${name} PROPERTIES LABELS engine_desktop TIMEOUT ${timeout}
      ENVIRONMENT "${pwk_game_environment}")
  endfunction()
  # A plain start: the lobby's landing page drawn by its controller over a fresh platform stand-in; then the
  # single-player road pressed through the lobby's buttons into store slot 1's own store, twice.
  pwk_game_lobby_test(game.LobbyScreenshot 120 landing ${CMAKE_BINARY_DIR}/artifacts/game-lobby.png)
  pwk_game_lobby_test(game.LobbyLeadsIntoTheStore 300 single-player)
  # The store left for the lobby in the same process, then entered again from the checkpoint its departure wrote.
  pwk_game_lobby_test(game.LobbyStoreAndBack 300 round-trip)
  # The store left through its own control (设置, 返回大厅, the question answered), back to the lobby.
  pwk_game_lobby_test(game.LobbyStoreLeftByItsControl 300 leave-control)
  # Every panel closes: the leaderboards in the lobby and the store's coupon panel, each by its 关闭 and by Escape
  # (the panels pilot's clicks and keys); then 返回大厅 brings back the lobby with its backdrop.
  pwk_game_lobby_test(game.PanelsClose 300 panels)
  # A store started by itself: the same control closes the game through the departure.
  pwk_game_lobby_test(game.StoreLeftByItsControl 180 store-leave-control)
  # The store's save folder gone before its 返回大厅: the failed save asks, the player stays and the store runs on;
  # leaving again retries the save until the folder is back.
  pwk_game_lobby_test(game.FailedSaveAsksBeforeLeaving 180 save-fails)
  # A gift code redeemed from the lobby's settings panel over pellowick-gift-service on 127.0.0.1: credited once.
  add_test(NAME game.LobbyGiftCode
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/lobby_gift_code_test.sh
                   $<TARGET_FILE:pellowick-game> $<TARGET_FILE:pellowick-gift-service>)
  set_tests_properties(game.LobbyGiftCode PROPERTIES LABELS engine_desktop TIMEOUT 180
    ENVIRONMENT "${pwk_game_environment}")
  # One account's progress everywhere: a gift code redeemed in the lobby is in the single-player store, what
  # single player earns is in a room's store of the same account, a store-cash gift bound to store 1 is paid once,
  # in store 1 only.
  add_test(NAME game.AccountProgressEverywhere
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/account_progress_test.sh
                   $<TARGET_FILE:pellowick-game> $<TARGET_FILE:pellowick-gift-service>)
  set_tests_properties(game.AccountProgressEverywhere PROPERTIES LABELS engine_desktop TIMEOUT 1200 COST 130
    ENVIRONMENT "${pwk_game_environment}")
  # Sign-out from the lobby's settings panel (退出登录, confirmed): the lobby is signed out on its landing page and
  # signs in again.
  add_test(NAME game.SignOutFromTheSettings
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/lobby_sign_out_test.sh
                   $<TARGET_FILE:pellowick-game>)
  set_tests_properties(game.SignOutFromTheSettings PROPERTIES LABELS engine_desktop TIMEOUT 180
    ENVIRONMENT "${pwk_game_environment}")
  # Sign out and in again, then a day hosted alone in a room (a sale at the counter, the tables' day played in 120 s
  # to its close): once the score submission reports a success the player signs out from the store's settings
  # panel (the store's departure first, then the landing page) and in again, and 排行榜 in the lobby shows the
  # day's revenue on the daily and the total board; the stand-in's analytics sink holds the day's store events and
  # the player's presence (about 6 min). A second window plays a single-player day on another profile meanwhile,
  # and its lobby's boards show that day too.
  add_test(NAME game.SignOutScoresAnalytics
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/sign_out_scores_analytics_test.sh $<TARGET_FILE:pellowick-game>
                   ${PWK_XVFB_RUN})
  set_tests_properties(game.SignOutScoresAnalytics PROPERTIES LABELS engine_desktop TIMEOUT 1320 COST 350
    ENVIRONMENT "${pwk_game_environment}")
  # Two windows on the multiplayer road over one platform stand-in: sign in, 多人游戏, the browser's 创建房间, the
  # store page's first slot, create, the room code typed, ready, start, a short while in the store, leave: both
  # reach the store and both departures complete (about 15 s).
  add_test(NAME game.ProductionRoad
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/production_road_test.sh
                   $<TARGET_FILE:pellowick-game>)
  set_tests_properties(game.ProductionRoad PROPERTIES LABELS engine_desktop TIMEOUT 300
    ENVIRONMENT "${pwk_game_environment}")
  # The same road with the host's window closed mid-day: the room is left in stages before the game ends, the
  # guest returns to the lobby, the host's store resumes from the close's save. The host first prices two products
  # and sells to a customer at the counter (the guest in a display of its own), and the resumed store holds that
  # sale and the player's progress as saved; closed twice while leaving, it quits at once (about 90 s).
  add_test(NAME game.ProductionRoadClose
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/production_road_test.sh
                   $<TARGET_FILE:pellowick-game> close ${PWK_XVFB_RUN})
  set_tests_properties(game.ProductionRoadClose PROPERTIES LABELS engine_desktop TIMEOUT 600 COST 75
    ENVIRONMENT "${pwk_game_environment}")
  # The road through the 好友房间 tab: the host's room is for friends; an account that is not the host's friend does
  # not find it there, the host's friend sees it listed and joins it from its row; both play and leave (about 25 s).
  add_test(NAME game.ProductionRoadFriends
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/production_road_friends_test.sh $<TARGET_FILE:pellowick-game>)
  set_tests_properties(game.ProductionRoadFriends PROPERTIES LABELS engine_desktop TIMEOUT 600
    ENVIRONMENT "${pwk_game_environment}")
  # Two windows' social play in one room: the host's broom knocks the guest down and both windows show it, the
  # guest's chat sends with Enter and a second send within the client's 1.5 s pause is held back on its screen
  # (one send reaches the host), the host kicks the guest from the room players panel and the stand-in's room no
  # longer lists it while its game runs on; the roster's row shows the guest's avatar from the stand-in (about 25 s).
  add_test(NAME game.TwoWindowsSocial
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/two_windows_social_test.sh
                   $<TARGET_FILE:pellowick-game> ${PWK_XVFB_RUN})
  set_tests_properties(game.TwoWindowsSocial PROPERTIES LABELS engine_desktop TIMEOUT 120 COST 26
    ENVIRONMENT "${pwk_game_environment}")
  # Two plain windows started together on one display, no accounts written for them: they share the machine's one
  # platform stand-in, each profile with an account of its own, sign in and meet by the room code typed in the lobby;
  # both reach the store (each window's frame shows its store, not the lobby's room page drawn over it) and, given
  # the focus in turn, each turns to the other's figure until its plate shows the account's name; then both leave
  # and their lobbies come back (about 60 s).
  if(TARGET game-window-focus)
    add_test(NAME game.LobbyFriends
             COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                     ${CMAKE_CURRENT_SOURCE_DIR}/tests/lobby_friends_test.sh $<TARGET_FILE:pellowick-game> meet
                     $<TARGET_FILE:game-window-focus> ${CMAKE_BINARY_DIR}/artifacts/game-lobby-friends)
    set_tests_properties(game.LobbyFriends PROPERTIES LABELS engine_desktop TIMEOUT 600
      ENVIRONMENT "${pwk_game_environment}")
  endif()
  # Keys typed into the chat of a room's store from the lobby (the window's own key events) stay in the field: no
  # construction mode, the chat open and typing, no lobby view over it; folded, B opens construction mode.
  add_test(NAME game.ChatKeysStayInTheField
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/chat_keys_test.sh $<TARGET_FILE:pellowick-game>)
  set_tests_properties(game.ChatKeysStayInTheField PROPERTIES LABELS engine_desktop TIMEOUT 400
    ENVIRONMENT "${pwk_game_environment}")
  # The selling right the host gives a guest from the room players panel survives the guest's leaving (killed,
  # closed, 返回大厅) and coming back, and the host continuing its store in a new room: each time the guest's
  # window may sell and shows its toggle on.
  add_test(NAME game.RightsSurviveLeaving
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/rights_survive_leaving_test.sh $<TARGET_FILE:pellowick-game>)
  set_tests_properties(game.RightsSurviveLeaving PROPERTIES LABELS engine_desktop TIMEOUT 900
    ENVIRONMENT "${pwk_game_environment}")
  # Friends play a day from the lobby with their windows' own input: the host answers the boss's call, opens the
  # day and grants the guest 可售卖; the guest stocks and prices the juice and serves a customer by hand at the
  # counter; both windows show the summary, each votes and both reach day 2 (a business day of 180 s).
  add_test(NAME game.FriendsPlayADay
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/friends_play_a_day_test.sh $<TARGET_FILE:pellowick-game>
                   ${PWK_XVFB_RUN} ${CMAKE_BINARY_DIR}/artifacts/game-friends-day)
  set_tests_properties(game.FriendsPlayADay PROPERTIES LABELS engine_desktop TIMEOUT 900 COST 120
    ENVIRONMENT "${pwk_game_environment}")
  # A stand-in that refuses the window's log-in: the lobby says why on screen.
  add_test(NAME game.SignInRefusalSaysWhy
           COMMAND ${PWK_XVFB_RUN} -a -s "-screen 0 1280x720x24" bash
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/lobby_friends_test.sh $<TARGET_FILE:pellowick-game> refused
                   $<TARGET_FILE:pellowick-platform-standin>)
  set_tests_properties(game.SignInRefusalSaysWhy PROPERTIES LABELS engine_desktop TIMEOUT 300
    ENVIRONMENT "${pwk_game_environment}")
  # A window drawing with software GL beside its own store (and often a guest's): ctest counts two processors.
  get_property(pwk_window_tests DIRECTORY PROPERTY TESTS)
  set_tests_properties(${pwk_window_tests} PROPERTIES PROCESSORS 2)
endif()
