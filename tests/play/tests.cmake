# Random play drives the game through the game tests' fixture.
target_sources(play_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/game_fixture.cpp)
