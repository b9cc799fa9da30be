// The engine's player class as the bridge meets it on a phone: the running activity in a static field.
package com.munchpunch.test;

public class TestPlayer {
    public static android.app.Activity activity = new android.app.Activity();
}
