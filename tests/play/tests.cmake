# Random play drives the game through the game tests' fixtures (the game
# fixture, and the promotion tests' small scene that hosts the overlays).
target_sources(play_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/game_fixture.cpp
                                  ${PROJECT_SOURCE_DIR}/tests/game/promotion_fixture.cpp)
