package com.mossberry.coralcarekids;

import java.util.ArrayList;
import java.util.List;

// Stands in for the host activity in the host tests: the static methods the
// game calls (advertising, links, web pages), each recording its call.
public final class GameActivity {
    private static final List<String> calls = new ArrayList<>();

    private GameActivity() {}

    public static String getUniqueID() {
        calls.add("getUniqueID");
        return "device-7f3a";
    }

    public static void loadAd(int slot) { calls.add("loadAd " + slot); }

    public static void showAd(int slot) { calls.add("showAd " + slot); }

    public static void hideAd(int slot) { calls.add("hideAd " + slot); }

    public static void openURL(String address) { calls.add("openURL " + address); }

    public static void showWebPage(String address) { calls.add("showWebPage " + address); }

    public static void closeWebPage() { calls.add("closeWebPage"); }

    // The record so far, one call per line; empties it.
    public static String takeCalls() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }
}
