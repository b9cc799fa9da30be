// Stands in for the phone's activity class.
package android.app;

public class Activity extends android.content.Context {}
