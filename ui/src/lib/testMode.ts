// Whether invoices go to the tax authority's test service instead of the real one.
import { api } from "../api";

/** False when the setting cannot be read. */
export async function testMode(): Promise<boolean> {
  try {
    return (await api.settings.get("use_anaf_test_env")) === "1";
  } catch {
    return false;
  }
}
