# Unity builds: each library and test executable of novra_library compiles its sources in batches, one
# translation unit a batch, so the headers every source includes (the standard library, GoogleTest, Qt,
# nlohmann/json) are parsed and their inline code generated once a batch instead of once a file.
#
# The sources of one batch share a translation unit, so two of them may not define the same name in an
# anonymous namespace (or as a static function). The sources below do, with another source of their
# target, and compile on their own. A build that fails with "redefinition of" a helper after a change
# names the two sources: add the later one here (or give the helper a distinct name). -DNOVRA_UNITY=OFF
# compiles every source on its own, which also checks that each includes what it uses.
option(NOVRA_UNITY "Compile the sources of each library and test executable in batches" ON)
set(NOVRA_UNITY_BATCH_SIZE 8)
# A test executable's batches are larger: their sources are mostly the same GoogleTest and Qt templates, which a
# batch instantiates and generates once, and they are not optimised (NovraTestPrograms.cmake).
set(NOVRA_UNITY_TEST_BATCH_SIZE 16)

set(NOVRA_UNITY_SEPARATE
  app/access/permissions/permission_inspector.cpp
  app/access/permissions/permission_requester_test.cpp
  app/access/privileged/helper_service_status_test.cpp
  app/access/sandbox/folder_grant.cpp
  app/core/ai_catalog/ai_data_catalog_test.cpp
  app/core/model/path_set_test.cpp
  app/core/model/sort_candidates_by_path_test.cpp
  app/core/photos/keeper_order_test.cpp
  app/core/removal/removal_run_test.cpp
  app/core/removal/safe_action_coordinator_race_test.cpp
  app/core/removal/safe_action_coordinator_test.cpp
  app/core/removal/safe_action_coordinator_trash_tools_test.cpp
  app/core/safety/path_policy_test.cpp
  app/engines/ai_data/ai_tool_data_scanner_test.cpp
  app/engines/analyzer/disk_scanner_test.cpp
  app/engines/analyzer/large_file_finder.cpp
  app/engines/analyzer/large_file_finder_test.cpp
  app/engines/clean/clean_scanner_test.cpp
  app/engines/duplicates/content_comparer_test.cpp
  app/engines/duplicates/file_digester_test.cpp
  app/features/clean/clean_pictures_test.cpp
  app/features/clean/clean_review_view.cpp
  app/features/clean/model/clean_execution.cpp
  app/features/clean/model/clean_view_model.cpp
  app/features/clean/model/clean_view_model_test.cpp
  app/features/duplicates/duplicates_pictures_test.cpp
  app/features/maintenance/admin/memory_purge_control.cpp
  app/features/maintenance/repair/model/preference_repair_test.cpp
  app/features/monitoring/direct_monitor_view_test.cpp
  app/features/monitoring/model/open_applications_test.cpp
  app/features/photos/photos_pictures_test.cpp
  app/finders/homebrew/homebrew_inspector_test.cpp
  app/finders/trash/trash_scanner_test.cpp
  app/finders/uninstall/uninstall_leftover_locators.cpp
  app/settings/model/self_uninstaller_test.cpp
  app/shell/schedule/clean_scheduler_test.cpp
  app/ui/design/bulk_selection_button.cpp
  app/ui/design/candidate_row.cpp
  app/ui/design/gradient_button.cpp
  helper/privileged_service_test.cpp
  helper/tool_runner_test.cpp
  platform/desktop/dbus_notification_poster_test.cpp
  platform/env/resource_paths_test.cpp
  platform/plist/property_list_test.cpp
  platform/plist/text_property_list.cpp
  platform/preferences/json_preference_store.cpp
  platform/trash/trash_eraser.cpp
  platform/trash/trash_eraser_test.cpp
  platform/trash/trash_mover.cpp
  platform/trash/trash_tools_test.cpp)
list(TRANSFORM NOVRA_UNITY_SEPARATE PREPEND ${CMAKE_SOURCE_DIR}/)

# novra_unity_build(<target> <source>...): batches the sources of <target> (those of a test executable,
# "*_tests", by NOVRA_UNITY_TEST_BATCH_SIZE). Source properties belong to the directory that creates the
# target, so it is called there.
function(novra_unity_build target)
  if(NOT NOVRA_UNITY)
    return()
  endif()
  set(size ${NOVRA_UNITY_BATCH_SIZE})
  if(target MATCHES "_tests$")
    set(size ${NOVRA_UNITY_TEST_BATCH_SIZE})
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  foreach(source IN LISTS ARGN)
    if(source IN_LIST NOVRA_UNITY_SEPARATE)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# novra_share_precompiled_headers(<first> HEADERS <header>... [TARGETS <target>...]): <first> precompiles the
# Qt and standard headers its sources and those of the other targets include most, which each batch would
# otherwise parse again; the other targets use its precompiled header and so must compile with the same
# flags (the same Qt modules). Only with batches: -DNOVRA_UNITY=OFF still shows an include a source is missing.
function(novra_share_precompiled_headers first)
  cmake_parse_arguments(A "" "" "HEADERS;TARGETS" ${ARGN})
  if(NOT NOVRA_UNITY)
    return()
  endif()
  target_precompile_headers(${first} PRIVATE ${A_HEADERS})
  foreach(target IN LISTS A_TARGETS)
    target_precompile_headers(${target} REUSE_FROM ${first})
  endforeach()
endfunction()
