// Stands in for the phone's context class so that signatures naming it resolve on a desktop JVM.
package android.content;

public class Context {}
