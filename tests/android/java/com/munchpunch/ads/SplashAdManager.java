// A splash manager with the ad service's names and signatures that records what the bridge hands it.
package com.munchpunch.ads;

import java.lang.ref.WeakReference;

public class SplashAdManager {
    private static final SplashAdManager INSTANCE = new SplashAdManager();

    public static SplashAdManager get() { return INSTANCE; }

    public int shows = 0;
    public int destroys = 0;
    public Object lastContext;
    public Object lastAd;
    public String lastRecord = "";
    // The last string argument, held weakly: once the bridge frees its reference the collector may take it.
    public static WeakReference<Object> lastArgument = new WeakReference<>(null);

    public void showSplashAd(android.content.Context context, Object ad) {
        if (ad instanceof String) {
            lastArgument = new WeakReference<>(ad);
            throw new IllegalStateException("no window for " + ad);
        }
        shows++;
        lastContext = context;
        lastAd = ad;
    }

    public void destroySplashView(android.app.Activity activity) {
        destroys++;
        lastContext = activity;
    }

    public void record(int i, long j, boolean z, double d, String s) {
        lastRecord = i + "," + j + "," + z + "," + d + "," + s;
    }

    // Whether the last string argument has been collected; asks for collections a few times.
    public static boolean argumentCollected() {
        for (int i = 0; i < 20 && lastArgument.get() != null; ++i) {
            System.gc();
            try {
                Thread.sleep(10);
            } catch (InterruptedException e) {
                return false;
            }
        }
        return lastArgument.get() == null;
    }
}
