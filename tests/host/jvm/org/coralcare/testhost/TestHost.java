package org.coralcare.testhost;

import java.util.ArrayList;
import java.util.List;

// Stands in for the host activity in the bridge test: the four static
// methods the game calls, each recording its call, plus a few for the
// edge cases (a null text, a method that throws, reading the record back).
public final class TestHost {
    private static final List<String> calls = new ArrayList<>();

    private TestHost() {}

    public static String getUniqueID() {
        calls.add("getUniqueID");
        return "host-device-0042";
    }

    public static void loadAd(int slot) { calls.add("loadAd " + slot); }

    public static void showAd(int slot) { calls.add("showAd " + slot); }

    public static void hideAd(int slot) { calls.add("hideAd " + slot); }

    public static void openURL(String address) { calls.add("openURL " + address); }

    public static void closeWebPage() { calls.add("closeWebPage"); }

    public static String nothing() {
        calls.add("nothing");
        return null;
    }

    public static void fail(int code) {
        calls.add("fail " + code);
        throw new IllegalStateException("fail " + code);
    }

    // Not static: the bridge must not find it.
    public void instanceAd(int slot) { calls.add("instanceAd " + slot); }

    // The record so far, one call per line; empties it.
    public static String takeCalls() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }
}
