import { toast as sonner } from "sonner";
import { errorText } from "../api";

export const toast = {
  success: (text: string) => sonner.success(text),
  error: (text: string) => sonner.error(text),
  info: (text: string) => sonner.info(text),
  warn: (text: string) => sonner.warning(text),
  promise: sonner.promise,
  /** The error toast of a failed call, with the action's fallback sentence. */
  fail: (error: unknown, fallback?: string) => sonner.error(errorText(error, fallback)),
};
