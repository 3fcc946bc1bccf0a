// Every key the game keeps in the stored settings, spelled exactly as the
// stored files have always had them (misspellings included: renaming one
// would lose what players already have stored). Readers pass the defaults
// given here.
#pragma once

#include <string>

namespace keys {

// Sound and input.
inline constexpr const char* soundState = "soundState";  // bool, default true
inline constexpr const char* touchState = "touchState";  // bool, default true

// Screen handshakes and first-run notices.
inline constexpr const char* dDone = "dDone";                      // bool, default false
inline constexpr const char* cookiesShow = "cookiesShow";          // bool, default false
inline constexpr const char* privacyload = "privacyload";          // bool, default false
inline constexpr const char* MoreAppClick = "MoreAppClick";        // bool, default false
inline constexpr const char* BigBannerCross = "BigBannerCross";    // bool, default false
inline constexpr const char* exitVisible = "exitVisible";          // bool, default false
inline constexpr const char* isOnMain = "isOnMain";                // bool, default false
inline constexpr const char* firstLoad = "firstLoad";              // bool, default true
inline constexpr const char* HandPointerPosition = "HandPointerPosition";  // int
inline constexpr const char* handOnScene = "handOnScene";          // int
inline constexpr const char* hidetestbaanner = "hidetestbaanner";  // bool
// The grown-up check before every link out of the game; written by no
// screen (a parent's or a build's choice).
inline constexpr const char* parentalGate = "parentalGate";        // bool, default false

// Promotion feeds.
inline constexpr const char* downloadBigBanner = "downloadBigBanner";  // bool, default false
inline constexpr const char* downloadmoreapps = "downloadmoreapps";    // bool, default false
inline constexpr const char* rulesloadBiggerBannerResponce = "rulesloadBiggerBannerResponce";  // text
inline constexpr const char* rulesloadMoreAppResponce = "rulesloadMoreAppResponce";            // text
inline constexpr const char* BiggBannerlinkget0 = "BiggBannerlinkget0";  // text, default empty
inline constexpr const char* laodingImages = "laodingImages";            // bool
inline constexpr const char* internetoff = "internetoff";                // bool

inline std::string gameName(int i) { return "gameName" + std::to_string(i); }
inline std::string moregameName(int i) { return "moregameName" + std::to_string(i); }
inline std::string moregamelinkget(int i) { return "moregamelinkget" + std::to_string(i); }
// The key ends in ".png" although the file it names ends in ".jpg".
inline std::string ImagePathgameName(int i) { return "ImagePathgameName" + std::to_string(i) + ".png"; }
inline std::string ImagePathmoregameName(int i) { return "ImagePathmoregameName" + std::to_string(i) + ".jpg"; }
inline std::string downloadCompleteBanner(int i) { return "downloadComplete1gameName" + std::to_string(i); }
inline std::string downloadCompleteMore(int i) { return "downloadCompletemoregameName" + std::to_string(i); }

// Reset at every launch by the splash screen; read by nothing.
inline constexpr const char* rulesMetaResponce = "rulesMetaResponce";                    // text
inline constexpr const char* rulesExitMetaResponce = "rulesExitMetaResponce";            // text
inline constexpr const char* exitImagePath = "exitImagePath";                            // text
inline constexpr const char* adImagePath = "adImagePath";                                // text
inline constexpr const char* newImagePath = "newImagePath";                              // text
inline constexpr const char* downloadAdImageComplete = "downloadAdImageComplete";        // bool
inline constexpr const char* downloadExitImageComplete = "downloadExitImageComplete";    // bool
inline constexpr const char* downloadThumbImageComplete = "downloadThumbImageComplete";  // bool
inline constexpr const char* status = "status";                                          // bool

// Interstitial overlay.
inline constexpr const char* useCase = "useCase";              // int, default 2
inline constexpr const char* load = "load";                    // int, default 5
inline constexpr const char* show = "show";                    // int, default 1
inline constexpr const char* isOnLoading = "isOnLoading";      // bool
inline constexpr const char* BigBannerload = "BigBannerload";  // bool

// The text stored to mean "no value".
inline constexpr const char* kNone = "NULL";

}  // namespace keys
