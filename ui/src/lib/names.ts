// The names the lists show beside ids: the company's and its partners'.
import { useQuery } from "@tanstack/react-query";
import { api } from "../api";
import { LIST_LIMIT } from "./paging";
import { keys } from "./queryClient";
import type { Company } from "./types";

export function useContactNames(companyId: string) {
  const contacts = useQuery<{ id: string; legalName: string }[]>({
    queryKey: keys.contactList(companyId, ""),
    queryFn: () => api.contacts.list({ companyId, limit: LIST_LIMIT }),
  });
  return new Map((contacts.data ?? []).map((c) => [c.id, c.legalName]));
}

export function useCompanyName(companyId: string) {
  const companies = useQuery<Company[]>({ queryKey: keys.companies, queryFn: () => api.companies.list() });
  return companies.data?.find((c) => c.id === companyId)?.legalName;
}
